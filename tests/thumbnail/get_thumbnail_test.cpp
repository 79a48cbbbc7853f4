// GetThumbnail end to end: a stream of a real image becomes a top-down 32-bit DIB section with
// alpha whose bits are exactly what talvo-decoder gives for the same file and edge.
#include "tests/thumbnail/thumb_test_util.h"

#include <atomic>
#include <thread>

#include "decoder/decode_result.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"

namespace thumbtest {
namespace {

// talvo-decoder.dll from the build folder, bound by name as the provider binds it.
struct Decoder {
  using InitFn = void (*)(DecodeResult*);
  using ThumbFn = int (*)(const wchar_t*, int, DecodeResult*, const int*);
  win::UniqueModule module{LoadLibraryW((ProgramFolder() + L"\\talvo-decoder.dll").c_str())};
  InitFn init = Entry<InitFn>(module.get(), "tv_decode_result_init");
  InitFn release = Entry<InitFn>(module.get(), "tv_decode_result_free");
  ThumbFn thumb = Entry<ThumbFn>(module.get(), "tv_decode_thumb");

  // Width, height and BGRA bytes of the file's thumbnail at `edge`.
  bool Decode(const std::wstring& path, int edge, int* w, int* h, std::vector<uint8_t>* px) const {
    DecodeResult r;
    init(&r);
    const bool ok = thumb(path.c_str(), edge, &r, nullptr) && r.pixels;
    if (ok) {
      *w = r.width;
      *h = r.height;
      px->assign(r.pixels, r.pixels + size_t(r.width) * r.height * 4);
    }
    release(&r);
    return ok;
  }
};

struct Dib {
  int width = 0, height = 0, bits = 0;
  std::vector<uint8_t> pixels;  // the section's memory, first row first
  COLORREF topLeft = 0, bottomLeft = 0;  // as GDI draws them
};

Dib ReadDib(HBITMAP bitmap) {
  Dib dib;
  DIBSECTION section{};
  if (GetObjectW(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return dib;
  dib.width = section.dsBm.bmWidth;
  dib.height = section.dsBm.bmHeight;
  dib.bits = section.dsBm.bmBitsPixel;
  const win::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  HGDIOBJ old = SelectObject(dc.get(), bitmap);
  dib.topLeft = GetPixel(dc.get(), 2, 2);
  dib.bottomLeft = GetPixel(dc.get(), 2, dib.height - 3);
  SelectObject(dc.get(), old);
  const auto* bytes = static_cast<const uint8_t*>(section.dsBm.bmBits);
  dib.pixels.assign(bytes, bytes + size_t(dib.width) * dib.height * 4);
  return dib;
}

void ExpectPixel(const Dib& dib, int x, int y, std::vector<int> bgra) {
  const uint8_t* p = &dib.pixels[(size_t(y) * dib.width + x) * 4];
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], bgra[i], 3) << "channel " << i << " at " << x << "," << y;
}

// 320 x 160 in quadrants: red and green opaque on top; below, blue half transparent and a fully
// transparent quarter.
std::vector<uint8_t> QuadrantPng() {
  const int w = 320, h = 160;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
      const uint8_t colours[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 128}, {90, 90, 90, 0}};
      memcpy(p, colours[q], 4);
    }
  return testsupport::EncodePngWic(px, w, h);
}

class GetThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll_.Loaded()); }

  // Initialises a new provider with `stream` and asks for a thumbnail at `cx`.
  HRESULT Thumbnail(IStream* stream, UINT cx, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) {
    ComPtr<IInitializeWithStream> provider = dll_.Provider();
    EXPECT_TRUE(provider);
    if (!provider) return E_UNEXPECTED;
    EXPECT_EQ(provider->Initialize(stream, STGM_READ), S_OK);
    ComPtr<IThumbnailProvider> thumbs;
    EXPECT_EQ(provider.As(&thumbs), S_OK);
    return thumbs->GetThumbnail(cx, bitmap, alpha);
  }

  ThumbDll dll_;
};

TEST_F(GetThumbnailTest, PngBecomesTopDownArgbDibWithTheDecodersPremultipliedPixels) {
  const std::vector<uint8_t> png = QuadrantPng();
  ASSERT_FALSE(png.empty());
  win::UniqueGdi<HBITMAP> bitmap;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  ASSERT_EQ(Thumbnail(MemStream(png).Get(), 256, bitmap.put(), &alpha), S_OK);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(alpha, WTSAT_ARGB);
  const Dib dib = ReadDib(bitmap.get());
  EXPECT_EQ(dib.width, 256);
  EXPECT_EQ(dib.height, 128);
  EXPECT_EQ(dib.bits, 32);
  // Top-down: the first row in memory is the top row on screen.
  EXPECT_EQ(dib.topLeft, RGB(255, 0, 0));
  EXPECT_EQ(dib.bottomLeft, RGB(0, 0, 128));
  ASSERT_EQ(dib.pixels.size(), size_t(256) * 128 * 4);
  ExpectPixel(dib, 64, 32, {0, 0, 255, 255});
  ExpectPixel(dib, 192, 32, {0, 255, 0, 255});
  ExpectPixel(dib, 64, 96, {128, 0, 0, 128});  // premultiplied
  ExpectPixel(dib, 192, 96, {0, 0, 0, 0});

  // Byte for byte what the decoder makes of the same file at the same edge.
  testsupport::TempDir dir;
  const Decoder decoder;
  ASSERT_TRUE(decoder.thumb);
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  ASSERT_TRUE(decoder.Decode(dir.Write(L"same.png", png), 256, &w, &h, &expected));
  EXPECT_EQ(w, dib.width);
  EXPECT_EQ(h, dib.height);
  EXPECT_TRUE(expected == dib.pixels);
}

TEST_F(GetThumbnailTest, JpegIsOpaqueAndFollowsTheEdge) {
  const std::vector<uint8_t> jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(400, 300), 400, 300);
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    UINT cx;
    int width, height;
  };
  // cx 0 stands for 256.
  for (const Case c : {Case{256, 256, 192}, Case{0, 256, 192}, Case{100, 100, 75}}) {
    SCOPED_TRACE(c.cx);
    win::UniqueGdi<HBITMAP> bitmap;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    ASSERT_EQ(Thumbnail(MemStream(jpeg).Get(), c.cx, bitmap.put(), &alpha), S_OK);
    const Dib dib = ReadDib(bitmap.get());
    EXPECT_EQ(dib.width, c.width);
    EXPECT_EQ(dib.height, c.height);
    bool opaque = !dib.pixels.empty();
    for (size_t i = 3; i < dib.pixels.size(); i += 4) opaque = opaque && dib.pixels[i] == 255;
    EXPECT_TRUE(opaque);
  }
  EXPECT_EQ(TempCopies().size(), 0u) << "each provider deleted its copy";
}

TEST_F(GetThumbnailTest, TwoCallsDecodeTheCopyTwiceIntoIndependentBitmaps) {
  const std::vector<uint8_t> png = QuadrantPng();
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  ASSERT_EQ(provider->Initialize(MemStream(png).Get(), STGM_READ), S_OK);
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(provider.As(&thumbs), S_OK);
  win::UniqueGdi<HBITMAP> first, second;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  ASSERT_EQ(thumbs->GetThumbnail(256, first.put(), &alpha), S_OK);
  ASSERT_EQ(thumbs->GetThumbnail(64, second.put(), &alpha), S_OK);
  ASSERT_NE(first.get(), second.get());
  const Dib a = ReadDib(first.get());
  first.reset();  // the caller owns each bitmap: the other one stays whole
  const Dib b = ReadDib(second.get());
  second.reset();
  EXPECT_EQ(a.width, 256);
  EXPECT_EQ(b.width, 64);
  EXPECT_EQ(b.height, 32);
  ExpectPixel(b, 16, 8, {0, 0, 255, 255});
  ASSERT_EQ(TempCopies().size(), 1u);
  provider.Reset();
  thumbs.Reset();
  EXPECT_TRUE(TempCopies().empty());
}

// Providers in several apartments at once, all binding the decoder on their first call: each gets
// its own copy and a whole thumbnail.
TEST_F(GetThumbnailTest, ProvidersOnManyThreadsBindTheDecoderTogether) {
  const std::vector<uint8_t> png = QuadrantPng();
  constexpr int kThreads = 6;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  HRESULT results[kThreads];
  int widths[kThreads] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      results[i] = E_ABORT;
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      {
        ComPtr<IInitializeWithStream> provider = dll_.Provider();
        ComPtr<IThumbnailProvider> thumbs;
        if (provider && SUCCEEDED(provider.As(&thumbs)) &&
            provider->Initialize(MemStream(png).Get(), STGM_READ) == S_OK) {
          ++ready;
          while (!go) std::this_thread::yield();
          win::UniqueGdi<HBITMAP> bitmap;
          WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
          results[i] = thumbs->GetThumbnail(128, bitmap.put(), &alpha);
          if (bitmap) widths[i] = ReadDib(bitmap.get()).width;
        } else {
          ++ready;
        }
      }
      if (SUCCEEDED(com)) CoUninitialize();
    });
  }
  while (ready < kThreads) std::this_thread::yield();
  go = true;
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], S_OK) << "thread " << i;
    EXPECT_EQ(widths[i], 128) << "thread " << i;
  }
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

TEST_F(GetThumbnailTest, UndecodableStreamsFailCleanly) {
  std::vector<uint8_t> corrupt = {0xFF, 0xD8, 0xFF, 0xE0};
  for (int i = 0; i < 300; ++i) corrupt.push_back(uint8_t(i * 37 + 11));
  std::vector<uint8_t> truncatedPng = QuadrantPng();
  truncatedPng.resize(truncatedPng.size() / 3);
  const std::vector<std::vector<uint8_t>> inputs = {corrupt, truncatedPng, {}, {0x89, 0x50, 0x4E, 0x47}};
  for (const auto& bytes : inputs) {
    SCOPED_TRACE(bytes.size());
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(intptr_t(1));
    WTS_ALPHATYPE alpha = WTSAT_RGB;
    EXPECT_EQ(Thumbnail(MemStream(bytes).Get(), 256, &bitmap, &alpha), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(alpha, WTSAT_UNKNOWN);
  }
  EXPECT_TRUE(LogHas(L"no pixels, returning E_FAIL"));
  EXPECT_EQ(TempCopies().size(), 0u);
}

// A camera file whose raw data LibRaw decodes only while reporting a data error gives no
// thumbnail, so Explorer keeps its generic icon; the same file undamaged gives its picture.
TEST_F(GetThumbnailTest, RawWithDamagedDataFailsSoExplorerKeepsItsIcon) {
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "undamaged");
    const auto stream = TestStream::Make(testsupport::MakeLosslessDng(damaged), L"camera.dng");
    win::UniqueGdi<HBITMAP> bitmap;
    WTS_ALPHATYPE alpha = WTSAT_RGB;
    EXPECT_EQ(Thumbnail(stream.Get(), 256, bitmap.put(), &alpha), damaged ? E_FAIL : S_OK);
    if (damaged) {
      EXPECT_EQ(bitmap.get(), nullptr);
      EXPECT_EQ(alpha, WTSAT_UNKNOWN);
      // (Only the last line of the failure: a line in the same millisecond replaces the one before.)
      EXPECT_TRUE(LogHas(L"no pixels, returning E_FAIL"));
    } else {
      const Dib dib = ReadDib(bitmap.get());
      EXPECT_EQ(dib.width, 256);
      EXPECT_EQ(dib.height, 192);
    }
  }
  EXPECT_EQ(TempCopies().size(), 0u);
}

TEST_F(GetThumbnailTest, CallsOutOfOrderOrWithoutOutPointers) {
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(provider.As(&thumbs), S_OK);
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  EXPECT_EQ(thumbs->GetThumbnail(256, nullptr, &alpha), E_POINTER);
  EXPECT_EQ(thumbs->GetThumbnail(256, &bitmap, nullptr), E_POINTER);
  EXPECT_EQ(thumbs->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED);
  EXPECT_EQ(provider->Initialize(nullptr, STGM_READ), E_INVALIDARG);
  EXPECT_EQ(thumbs->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED);
  EXPECT_EQ(bitmap, nullptr);
}

}  // namespace
}  // namespace thumbtest
