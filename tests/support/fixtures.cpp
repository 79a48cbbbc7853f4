/*
 * Builds test inputs in memory. IfdBuilder assembles two synthetic DNGs and a TIFF directory
 * chain. Helpers make BGRA pixel buffers, which WIC encodes to JPEG or PNG or reads back from a
 * file. Other helpers put an EXIF APP1 segment after a JPEG's SOI or an extra chunk after a PNG's
 * IHDR. Each builder works out its offsets before serializing, because every directory must know
 * where its data and the next directory will sit. TempDir makes a fresh folder per instance, Write
 * puts files into it, and its destructor deletes the folder with everything in it.
 */
#include "tests/support/fixtures.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>

#include "shared/win/unique_handle.h"
#include "tests/support/tiff_builder.h"

using Microsoft::WRL::ComPtr;

namespace testsupport {

// The file is laid out as header, thumbnail, raw data, IFD0, then the sub directory. With the
// defaults the thumbnail is 64*48*3 = 9216 bytes at 8, the raw data is 256*192*2 = 98304 bytes at
// 9224, and IFD0 starts at 107528.
std::vector<uint8_t> MakeDng(int w, int h, int tw, int th) {
  std::vector<uint8_t> raw;
  raw.reserve(size_t(w) * h * 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int r = 400 + 12 * x, g = 400 + 15 * y, b = 3500 - 10 * x;
      // Even rows alternate red and green samples, odd rows green and blue, matching the 0,1,1,2
      // pattern given to tag 33422. With the defaults the values stay between 400 and 3500. The
      // clamp only matters on wider images: blue at x = 400 would be -500 and becomes 0.
      const int v = (y % 2 == 0) ? (x % 2 == 0 ? r : g) : (x % 2 == 0 ? g : b);
      PutU16(raw, uint16_t(std::clamp(v, 0, 4095)));
    }
  }
  std::vector<uint8_t> thumb;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      // Thumbnail bytes are R, G, B per pixel; the & 255 wraps the ramp, so red repeats every 64
      // columns.
      thumb.push_back(uint8_t((x * 4) & 255));
      thumb.push_back(uint8_t((y * 5) & 255));
      thumb.push_back(128);
    }

  const uint32_t offThumb = 8, offRaw = offThumb + uint32_t(thumb.size());
  const uint32_t offIfd0 = offRaw + uint32_t(raw.size());

  // The raw directory's strip offset and byte count point at the raw block written right after the
  // thumbnail.
  IfdBuilder sub;
  sub.Longs(254, {0}).Longs(256, {uint32_t(w)}).Longs(257, {uint32_t(h)}).Shorts(258, {16}).Shorts(259, {1})
      .Shorts(262, {32803}).Longs(273, {offRaw}).Shorts(277, {1}).Longs(278, {uint32_t(h)})
      .Longs(279, {uint32_t(raw.size())}).Shorts(284, {1}).Shorts(33421, {2, 2}).Bytes(33422, {0, 1, 1, 2})
      .Longs(50714, {0}).Longs(50717, {4095});

  // The 330 entry is first given offset 0 only so that Size() already counts it when offSub is
  // computed below.
  IfdBuilder ifd0;
  ifd0.Longs(254, {1}).Longs(256, {uint32_t(tw)}).Longs(257, {uint32_t(th)}).Shorts(258, {8, 8, 8})
      .Shorts(259, {1}).Shorts(262, {2}).Ascii(271, "SynthCam").Ascii(272, "Synth One").Longs(273, {offThumb})
      .Shorts(274, {1}).Shorts(277, {3}).Longs(278, {uint32_t(th)}).Longs(279, {uint32_t(thumb.size())})
      .Shorts(284, {1}).Longs(330, {0}).Bytes(50706, {1, 4, 0, 0}).Bytes(50707, {1, 1, 0, 0})
      .Ascii(50708, "SynthCam Synth One")
      .SRationals(50721, {{10000, 10000}, {0, 10000}, {0, 10000}, {0, 10000}, {10000, 10000}, {0, 10000},
                          {0, 10000}, {0, 10000}, {10000, 10000}})
      .Shorts(50778, {21}).Rationals(50728, {{1, 2}, {1, 1}, {1, 2}});
  // The sub directory goes straight after IFD0, so its offset depends on IFD0's serialized size.
  const uint32_t offSub = uint32_t(offIfd0 + ifd0.Size());
  ifd0.Longs(330, {offSub});  // same size as the placeholder, so offSub stays right

  // The write order must match the offsets computed above: header, thumbnail at 8, raw data, IFD0,
  // then the sub directory.
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  PutU32(out, offIfd0);
  out.insert(out.end(), thumb.begin(), thumb.end());
  out.insert(out.end(), raw.begin(), raw.end());
  // Each directory is serialized with its own file offset, the position where its bytes land in
  // out.
  auto b0 = ifd0.Serialize(offIfd0);
  out.insert(out.end(), b0.begin(), b0.end());
  auto b1 = sub.Serialize(offSub);
  out.insert(out.end(), b1.begin(), b1.end());
  return out;
}

// The whole JPEG stream is the single strip at offset 8, with the directory after it. With the
// defaults the stream is 98370 bytes and the directory starts at 98378.
std::vector<uint8_t> MakeLosslessDng(bool damaged, int w, int h) {
  // The lossless JPEG stream: one 12-bit component of w x h with predictor 1 and one Huffman
  // code, the 1-bit code 0, standing for the difference category of every sample.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8};
  auto marker = [&jpeg](uint8_t code, std::vector<uint8_t> body) {
    // A segment length counts its body and its own two bytes, written high byte first.
    jpeg.insert(jpeg.end(), {0xFF, code, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    jpeg.insert(jpeg.end(), body.begin(), body.end());
  };
  // Frame header: precision 12, height and width high byte first, one component with id 1,
  // sampling 1x1, table 0.
  marker(0xC3, {12, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 1, 1, 0x11, 0});
  // Category 0: every difference is 0 and every sample stays at the predictor's start, 2048.
  // Category 15 with zero bits: every difference is -32767, far outside the 12 bits.
  std::vector<uint8_t> table = {0x00, 1};
  // The table's sixteen code counts say one code of length 1 and no others; its single symbol
  // follows.
  table.resize(2 + 15, 0);
  table.push_back(damaged ? 15 : 0);
  marker(0xC4, table);
  // Scan header: component 1 using table 0, then 1 as the predictor selection.
  marker(0xDA, {1, 1, 0x00, 1, 0, 0});
  // Zero bits for every code and difference, with room to spare (16 bits a sample at most).
  jpeg.resize(jpeg.size() + size_t(w) * h * 2 + 16, 0);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  // Pads the stream to an even length so the directory after it starts on an even offset, as TIFF
  // asks of directory offsets. The default stream is 98369 bytes before this padding.
  if (jpeg.size() % 2) jpeg.push_back(0);

  const uint32_t offRaw = 8, offIfd0 = offRaw + uint32_t(jpeg.size());
  IfdBuilder ifd0;
  ifd0.Longs(254, {0}).Longs(256, {uint32_t(w)}).Longs(257, {uint32_t(h)}).Shorts(258, {12}).Shorts(259, {7})
      .Shorts(262, {32803}).Ascii(271, "SynthCam").Ascii(272, "Synth One").Longs(273, {offRaw}).Shorts(274, {1})
      .Shorts(277, {1}).Longs(278, {uint32_t(h)}).Longs(279, {uint32_t(jpeg.size())}).Shorts(284, {1})
      .Shorts(33421, {2, 2}).Bytes(33422, {0, 1, 1, 2}).Bytes(50706, {1, 4, 0, 0}).Bytes(50707, {1, 1, 0, 0})
      .Ascii(50708, "SynthCam Synth One").Longs(50714, {0}).Longs(50717, {4095})
      .SRationals(50721, {{10000, 10000}, {0, 10000}, {0, 10000}, {0, 10000}, {10000, 10000}, {0, 10000},
                          {0, 10000}, {0, 10000}, {10000, 10000}})
      .Rationals(50728, {{1, 2}, {1, 1}, {1, 2}}).Shorts(50778, {21});
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  PutU32(out, offIfd0);
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  auto b0 = ifd0.Serialize(offIfd0);
  out.insert(out.end(), b0.begin(), b0.end());
  return out;
}

// Each pixel is written as B, G, R and a full alpha of 255.
std::vector<uint8_t> SolidBgra(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = 255;
  }
  return px;
}

std::vector<uint8_t> GradientBgra(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      // Blue runs from 0 at the left edge to 255 at the right, and green does the same from top to
      // bottom. max(1, ...) keeps a one-pixel-wide or one-pixel-tall image from dividing by zero
      // and gives 0 there. For w = 256, x = 128 gives 255*128/255 = 128.
      p[0] = uint8_t(255 * x / std::max(1, w - 1));
      p[1] = uint8_t(255 * y / std::max(1, h - 1));
      p[2] = 128;
      p[3] = 255;
    }
  return px;
}

// Reads w*h*4 bytes from bgra, so the buffer must hold at least that many.
std::vector<uint8_t> EncodeJpegWic(const std::vector<uint8_t>& bgra, int w, int h) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return {};
  ComPtr<IStream> stream;
  // SHCreateMemStream returns a stream holding one reference, which Attach takes over without
  // adding another. A null result is caught by the !stream test below.
  stream.Attach(SHCreateMemStream(nullptr, 0));
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (!stream || FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options.Get())) ||
      FAILED(frame->SetSize(UINT(w), UINT(h))))
    return {};
  // JPEG takes 24-bit BGR; drop the alpha byte.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&format))) return {};
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  // Copies the first three bytes of every pixel, B, G and R, leaving alpha behind.
  for (size_t i = 0, n = size_t(w) * h; i < n; ++i) std::copy_n(&bgra[i * 4], 3, &bgr[i * 3]);
  if (FAILED(frame->WritePixels(UINT(h), UINT(w * 3), UINT(bgr.size()), bgr.data())) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit()))
    return {};
  // After the encoder commits, the stream holds the whole file, and Stat gives its size.
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
  std::vector<uint8_t> out(size_t(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  ULONG read = 0;
  // Writing left the stream position at the end, so it seeks back to 0 before reading. A short
  // read counts as failure.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(out.data(), ULONG(out.size()), &read)) || read != out.size())
    return {};
  return out;
}

// Only frame 0 is read. The converter turns whatever format the file holds into 32bpp BGRA, copied
// with a stride of w*4. Width and height are zeroed first and set only on success, so a failure
// leaves 0 x 0 with an empty result.
std::vector<uint8_t> ReadPngBgra(const std::wstring& path, int* width, int* height) {
  *width = *height = 0;
  Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
  Microsoft::WRL::ComPtr<IWICBitmapDecoder> decoder;
  Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
  Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
  UINT w = 0, h = 0;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&w, &h)))
    return {};
  std::vector<uint8_t> bits(size_t(w) * h * 4);
  if (FAILED(converter->CopyPixels(nullptr, w * 4, UINT(bits.size()), bits.data()))) return {};
  *width = int(w);
  *height = int(h);
  return bits;
}

std::vector<uint8_t> EncodePngWic(const std::vector<uint8_t>& bgra, int w, int h) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return {};
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(nullptr, 0));
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may replace the requested format with one the encoder supports. Anything other
  // than 32bpp BGRA is refused, because the bytes are written as they are.
  if (!stream || FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options.Get())) ||
      FAILED(frame->SetSize(UINT(w), UINT(h))) || FAILED(frame->SetPixelFormat(&format)) ||
      format != GUID_WICPixelFormat32bppBGRA)
    return {};
  // WritePixels takes a non-const buffer, hence the copy of the input.
  std::vector<uint8_t> pixels = bgra;
  if (FAILED(frame->WritePixels(UINT(h), UINT(w * 4), UINT(pixels.size()), pixels.data())) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return {};
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
  std::vector<uint8_t> out(size_t(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  ULONG read = 0;
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(out.data(), ULONG(out.size()), &read)) || read != out.size())
    return {};
  return out;
}

// Each directory is followed by its 192 pixel bytes. A first pass with a 0 placeholder in 273
// measures every directory, so all start offsets are known before any is serialized.
std::vector<uint8_t> MakeTiffChain(int ifds, int loopTo) {
  constexpr uint32_t kSide = 8, kPixelBytes = kSide * kSide * 3;
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  PutU32(out, 8);
  std::vector<uint32_t> starts;
  std::vector<IfdBuilder> dirs(static_cast<size_t>(ifds));
  uint32_t at = 8;
  for (auto& d : dirs) {
    d.Longs(256, {kSide}).Longs(257, {kSide}).Shorts(258, {8, 8, 8}).Shorts(259, {1}).Shorts(262, {2})
        .Longs(273, {0}).Shorts(277, {3}).Longs(278, {kSide}).Longs(279, {kPixelBytes});
    starts.push_back(at);
    // For directories of S bytes, the starts are 8, 8 + S + 192, 8 + 2*(S + 192), and so on. With
    // ifds 0 the file is only the 8-byte header.
    at += uint32_t(d.Size() + kPixelBytes);
  }
  for (int i = 0; i < ifds; ++i) {
    const uint32_t pixels = starts[size_t(i)] + uint32_t(dirs[size_t(i)].Size());
    dirs[size_t(i)].Longs(273, {pixels});  // same size as the placeholder
    // The last directory links to starts[loopTo], so loopTo must lie between 0 and ifds - 1 for a
    // loop. A negative value gives 0, which ends the chain.
    const uint32_t next = i + 1 < ifds ? starts[size_t(i) + 1] : loopTo >= 0 ? starts[size_t(loopTo)] : 0;
    const auto ifd = dirs[size_t(i)].Serialize(starts[size_t(i)], next);
    out.insert(out.end(), ifd.begin(), ifd.end());
    // The pixel bytes p*7 + i*40 wrap at 256 and shift with the directory index, so each page
    // differs.
    for (uint32_t p = 0; p < kPixelBytes; ++p) out.push_back(uint8_t(p * 7 + i * 40));
  }
  return out;
}

std::vector<uint8_t> InsertPngChunk(const std::vector<uint8_t>& png, const char* type, uint32_t claimedLength,
                                    const std::vector<uint8_t>& payload) {
  // 33 bytes: the 8-byte signature, IHDR's length and type, its 13 data bytes and its CRC.
  constexpr size_t kAfterIhdr = 8 + 8 + 13 + 4;
  std::vector<uint8_t> chunk;
  // The length field is written high byte first, as PNG stores its integers.
  for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(claimedLength >> (24 - 8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  // Only a chunk whose length agrees with its payload gets a CRC. Otherwise a reader going by the
  // length runs on into the bytes that follow.
  if (claimedLength == payload.size()) {
    uint32_t crc = ~0u;  // CRC-32 of type and data
    for (size_t i = 4; i < chunk.size(); ++i) {
      crc ^= chunk[i];
      // Bitwise CRC-32 over type and data, from index 4 on. 0u - (crc & 1) is all ones when the
      // low bit is set, so the polynomial is XORed in only then.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc & 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
  }
  // A PNG shorter than 33 bytes is kept whole, with the chunk appended after it.
  std::vector<uint8_t> out(png.begin(), png.begin() + std::min(kAfterIhdr, png.size()));
  out.insert(out.end(), chunk.begin(), chunk.end());
  if (png.size() > kAfterIhdr) out.insert(out.end(), png.begin() + kAfterIhdr, png.end());
  return out;
}

std::vector<uint8_t> MakeExifApp1(const std::string& make, const std::string& model, uint16_t orientation) {
  IfdBuilder ifd0;
  ifd0.Ascii(271, make).Ascii(272, model).Shorts(274, {orientation});
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  PutU32(tiff, 8);
  // The TIFF block's offsets count from its own header, not from the segment, so IFD0 is
  // serialized at 8.
  auto body = ifd0.Serialize(8);
  tiff.insert(tiff.end(), body.begin(), body.end());

  static const char kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
  const size_t length = 2 + sizeof kExifId + tiff.size();  // counts itself, not the marker
  std::vector<uint8_t> seg;
  seg.reserve(2 + length);
  seg.push_back(0xFF);
  seg.push_back(0xE1);
  // The length is written high byte first. With the 6-byte identifier and a TIFF block of t bytes
  // it comes to 8 + t.
  seg.push_back(uint8_t(length >> 8));
  seg.push_back(uint8_t(length));
  seg.insert(seg.end(), kExifId, kExifId + sizeof kExifId);
  seg.insert(seg.end(), tiff.begin(), tiff.end());
  return seg;
}

std::vector<uint8_t> InsertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segment) {
  // Anything not starting with FF D8 gives an empty result.
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Wine hands out small process ids and reuses them soon, and a test that was stopped leaves its
// folder behind: the name must be one this process created itself, never an existing folder.
TempDir::TempDir() {
  // The counter is shared by every TempDir in the process, so two made in the same tick still get
  // different names.
  static std::atomic<unsigned> counter{0};
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  wchar_t name[MAX_PATH];
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // GetTempPathW returns a path ending in a backslash, so the name is appended directly.
    // CreateDirectoryW fails on a folder that already exists, so a clash moves on to the next
    // counter value, for up to 1000 tries.
    swprintf(name, MAX_PATH, L"%lstalvo-test-%lu-%llu-%u", base, GetCurrentProcessId(),
             static_cast<unsigned long long>(GetTickCount64()), counter++);
    if (CreateDirectoryW(name, nullptr)) {
      path_ = name;
      return;
    }
  }
  path_ = name;  // nothing could be created; writes into it fail and the test says so
}

TempDir::~TempDir() {
  // SHFileOperation wants a double-terminated list.
  std::wstring from = path_;
  // This pushed L'\0' and the terminator that c_str adds make the two terminators.
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FO_DELETE removes the folder with every file in it, and FOF_NO_UI keeps the operation from
  // showing dialogs or asking.
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

std::wstring TempDir::Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
  std::wstring full = path_ + L"\\" + name;
  win::UniqueHandle f(
      CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return {};
  DWORD written = 0;
  bool ok = WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  // close() is called before the &&, so it runs even after a failed write. A failing close also
  // makes Write return an empty path.
  ok = f.close() && ok;
  return ok ? full : std::wstring();
}

}  // namespace testsupport
