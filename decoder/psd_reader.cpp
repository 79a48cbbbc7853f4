/*
 * Parses a PSD/PSB file in file order and decodes its merged composite into an interleaved buffer.
 * psd_read_header validates the fixed header, takes the ICC profile from the image resources and
 * the alpha flag from the layer section, and records where image data begins. It also refuses
 * files too small to hold the claimed composite. psd_read_composite then reads the planar channel
 * rows (raw or PackBits), interleaves them, flips CMYK ink and, when there is alpha, removes the
 * white matte. psd_min_image_bytes is the lower bound on stored image data shared by both.
 */
#include "decoder/psd_reader.h"

#include <algorithm>
#include <cstring>

#include "decoder/size_limits.h"

namespace tvdec {
namespace {

constexpr uint16_t kIccResource = 1039;

// A relaxed load is enough for a stop flag; readers poll it only every 64 rows.
bool cancelled(const int* cancel) { return cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0; }

// Walks the image resources for the ICC profile.
bool read_resources(SequentialReader& r, uint64_t length, PsdInfo* info) {
  // 12 bytes is the smallest resource head: signature 4, id 2, an empty padded name 2, size 4.
  const uint64_t end = r.position() + length;
  while (r.position() + 12 <= end) {
    uint32_t sig;
    uint16_t id;
    uint8_t nameLen;
    if (!r.be32(&sig) || !r.be16(&id) || !r.u8(&nameLen)) return false;
    // A foreign signature ends the walk; the final skip moves past the rest of the section.
    if (sig != 0x3842494D /* 8BIM */) break;
    // The length byte plus the name, padded to even. nameLen 0 gives 2 bytes and nameLen 3 gives
    // 4; one byte is already read, hence the minus one.
    const uint32_t namePadded = (nameLen + 1u + 1u) & ~1u;  // Pascal string padded to even
    if (!r.skip(namePadded - 1)) return false;
    uint32_t size;
    if (!r.be32(&size)) return false;
    // Resource data is padded to even: size 5 occupies 6 bytes.
    const uint64_t padded = (uint64_t{size} + 1) & ~uint64_t{1};
    if (r.position() + padded > end) return false;
    // Only the first non-empty ICC resource is kept; later ones are skipped.
    if (id == kIccResource && size > 0 && info->icc.empty()) {
      info->icc.resize(size);
      if (!r.read(info->icc.data(), size)) return false;
      if (!r.skip(padded - size)) return false;
    } else if (!r.skip(padded)) {
      return false;
    }
  }
  // Each step keeps position at or below end, so this never underflows.
  return r.skip(end - r.position());
}

// The layer count's sign says whether the first extra channel is the composite's transparency.
bool read_layer_section(SequentialReader& r, uint64_t length, PsdInfo* info) {
  const uint64_t end = r.position() + length;
  // The smallest section that holds a length and a layer count: 8 + 2 bytes in PSB, 4 + 2 in PSD.
  if (length >= (info->psb ? 10u : 6u)) {
    uint64_t layerInfoLength;
    if (info->psb) {
      if (!r.be64(&layerInfoLength)) return false;
    } else {
      uint32_t v;
      if (!r.be32(&v)) return false;
      layerInfoLength = v;
    }
    if (layerInfoLength >= 2) {
      uint16_t count;
      if (!r.be16(&count)) return false;
      const int16_t layers = static_cast<int16_t>(count);
      // Alpha needs both a negative count and a stored channel beyond the colour ones; a negative
      // count alone sets nothing.
      info->hasAlpha = layers < 0 && info->fileChannels > info->colorChannels;
    }
  }
  const uint64_t pos = r.position();
  // A position past end means the reads overran the section, so the section is rejected.
  return pos <= end && r.skip(end - pos);
}

// PackBits: false when the row does not come out exactly `n` bytes long.
bool unpack_bits(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t n) {
  // Header byte h: 0..127 copies h+1 literal bytes, -127..-1 repeats the next byte 1-h times (h =
  // -3 gives 4 copies), and -128 is skipped. Each branch checks both the source and the output
  // bounds before touching memory.
  size_t i = 0, o = 0;
  while (o < n) {
    if (i >= srcLen) return false;
    const int8_t h = static_cast<int8_t>(src[i++]);
    if (h >= 0) {
      const size_t len = size_t(h) + 1;
      if (i + len > srcLen || o + len > n) return false;
      std::memcpy(dst + o, src + i, len);
      i += len;
      o += len;
    } else if (h != -128) {
      const size_t len = size_t(1 - h);
      if (i >= srcLen || o + len > n) return false;
      std::memset(dst + o, src[i++], len);
      o += len;
    }
  }
  return true;
}

// Puts one decoded row of channel `band` into the interleaved output.
void scatter_row(const uint8_t* row, const PsdInfo& info, int band, bool invert, uint8_t* dstRow) {
  const int bands = info.bands();
  const size_t w = size_t(info.width);
  // The sample for pixel x goes to x * bands + band. 16-bit samples are stored big-endian and are
  // written here in native order.
  if (info.depth == 8) {
    for (size_t x = 0; x < w; ++x) dstRow[x * bands + band] = invert ? uint8_t(255 - row[x]) : row[x];
  } else {
    auto* d = reinterpret_cast<uint16_t*>(dstRow);
    for (size_t x = 0; x < w; ++x) {
      const uint16_t v = uint16_t((row[2 * x] << 8) | row[2 * x + 1]);
      d[x * bands + band] = invert ? uint16_t(65535 - v) : v;
    }
  }
}

// Photoshop blends a transparent composite over white; this takes the white out again. White
// is full scale in grey and RGB and no ink in CMYK.
template <typename T, unsigned Max>
void unmatte(T* px, size_t count, int bands, bool ink) {
  // The last band is the alpha.
  const int colour = bands - 1;
  for (size_t i = 0; i < count; ++i, px += bands) {
    const unsigned a = px[colour];
    if (a == Max) continue;
    for (int c = 0; c < colour; ++c) {
      // A fully transparent pixel has no recoverable colour and becomes zero.
      if (a == 0) {
        px[c] = 0;
        continue;
      }
      // Inverts a blend over white. Grey/RGB stored as c*a/Max + (Max-a) gives c = (s -
      // (Max-a))*Max/a; 8-bit a 128 with s 200 gives 73*255/128 = 145. CMYK stored as c*a/Max
      // gives c = s*Max/a. The clamp catches stored values outside what the blend could produce.
      const int64_t v = ink ? int64_t(px[c]) * Max / int64_t(a)
                            : (int64_t(px[c]) - int64_t(Max - a)) * Max / int64_t(a);
      px[c] = T(std::clamp<int64_t>(v, 0, Max));
    }
  }
}

}  // namespace

PsdStatus psd_read_header(ByteSource& src, PsdInfo* info) {
  *info = PsdInfo();
  SequentialReader r(src, 0);
  uint32_t sig;
  uint16_t version, channels, depth, mode;
  uint32_t height, width;
  uint8_t reserved[6];
  // Anything not starting with the signature and a version is NotPsd; a truncated header after
  // that is Corrupt.
  if (!r.be32(&sig) || sig != 0x38425053 /* 8BPS */ || !r.be16(&version)) return PsdStatus::NotPsd;
  if (version != 1 && version != 2) return PsdStatus::NotPsd;
  if (!r.read(reserved, 6) || !r.be16(&channels) || !r.be32(&height) || !r.be32(&width) || !r.be16(&depth) ||
      !r.be16(&mode))
    return PsdStatus::Corrupt;
  info->psb = version == 2;
  if (channels < 1 || channels > 56) return PsdStatus::Corrupt;
  // PSB allows larger sides than PSD.
  const uint32_t maxSide = info->psb ? 300000u : 30000u;
  if (width < 1 || height < 1 || width > maxSide || height > maxSide) return PsdStatus::Corrupt;
  info->width = int(width);
  info->height = int(height);
  info->depth = depth;
  info->mode = mode;
  info->fileChannels = channels;
  switch (mode) {
    case kPsdGrey: info->colorChannels = 1; break;
    case kPsdRgb: info->colorChannels = 3; break;
    case kPsdCmyk: info->colorChannels = 4; break;
    default: return PsdStatus::Unsupported;  // bitmap, indexed, duotone, Lab, multichannel
  }
  if (depth != 8 && depth != 16) return PsdStatus::Unsupported;
  // Fewer stored channels than the colour mode needs.
  if (channels < info->colorChannels) return PsdStatus::Corrupt;
  if (!output_size_ok(info->width, info->height)) return PsdStatus::TooLarge;

  uint32_t colourDataLength, resourcesLength;
  // The colour mode data is skipped.
  if (!r.be32(&colourDataLength) || !r.skip(colourDataLength)) return PsdStatus::Corrupt;
  // Section lengths are checked against what remains before walking them, so a section cannot
  // claim bytes beyond the file.
  if (!r.be32(&resourcesLength) || resourcesLength > r.remaining()) return PsdStatus::Corrupt;
  if (!read_resources(r, resourcesLength, info)) return PsdStatus::Corrupt;
  uint64_t layerLength;
  if (info->psb) {
    if (!r.be64(&layerLength)) return PsdStatus::Corrupt;
  } else {
    uint32_t v;
    if (!r.be32(&v)) return PsdStatus::Corrupt;
    layerLength = v;
  }
  if (layerLength > r.remaining()) return PsdStatus::Corrupt;
  if (!read_layer_section(r, layerLength, info)) return PsdStatus::Corrupt;
  // Points at the compression word; psd_read_composite starts 2 bytes after it.
  info->imageDataOffset = r.position();
  uint16_t compression;
  if (!r.be16(&compression)) return PsdStatus::Corrupt;
  if (compression > 1) return PsdStatus::Unsupported;  // ZIP composites are not written by Photoshop
  info->compression = compression;
  // A header may claim gigabytes of composite in a file of a few bytes; the caller allocates the
  // whole composite after this, so the file must at least hold that much image data first.
  if (psd_min_image_bytes(*info) > r.remaining()) return PsdStatus::Corrupt;
  return PsdStatus::Ok;
}

uint64_t psd_min_image_bytes(const PsdInfo& info) {
  const uint64_t rowBytes = uint64_t(info.width) * uint64_t(info.bytesPerSample());
  const uint64_t rows = uint64_t(info.height) * uint64_t(info.bands());
  // Raw data holds exactly one row per sample band and channel: rowBytes 100 with rows 150 needs
  // 15000 bytes.
  if (info.compression == 0) return rowBytes * rows;
  // The row-length table of every stored channel, then at least two bytes for every 128 bytes
  // a PackBits row unpacks to.
  const uint64_t table = uint64_t(info.fileChannels) * uint64_t(info.height) * (info.psb ? 4 : 2);
  // Example: rowBytes 300 needs at least (300+127)/128 = 3 runs, so 6 bytes per row. The table
  // counts every stored channel, at 4 bytes per entry in PSB and 2 in PSD.
  return table + rows * 2 * ((rowBytes + 127) / 128);
}

PsdStatus psd_read_composite(ByteSource& src, const PsdInfo& info, uint8_t* dst, const int* cancel) {
  const size_t w = size_t(info.width), h = size_t(info.height);
  const size_t rowBytes = w * size_t(info.bytesPerSample());
  const size_t dstRow = w * size_t(info.bands()) * size_t(info.bytesPerSample());
  // Only the first bands() channels are decoded; stored channels beyond them are ignored.
  const int readChannels = info.bands();
  const bool cmyk = info.mode == kPsdCmyk;
  std::vector<uint8_t> row(rowBytes);
  SequentialReader r(src, info.imageDataOffset + 2);

  if (info.compression == 0) {
    // Raw channels are stored planar, one whole channel after another, so channel is the outer
    // loop.
    const uint64_t need = uint64_t(rowBytes) * h * uint64_t(readChannels);
    if (need > r.remaining()) return PsdStatus::Corrupt;
    for (int c = 0; c < readChannels; ++c) {
      for (size_t y = 0; y < h; ++y) {
        // Polls the cancel flag once every 64 rows.
        if ((y & 63) == 0 && cancelled(cancel)) return PsdStatus::Cancelled;
        if (!r.read(row.data(), rowBytes)) return PsdStatus::Corrupt;
        // Only the four ink channels of CMYK are flipped, never the alpha after them.
        scatter_row(row.data(), info, c, cmyk && c < 4, dst + y * dstRow);
      }
    }
  } else {
    // The row-length table covers every stored channel; only the first ones are read.
    const size_t entry = info.psb ? 4 : 2;
    const uint64_t tableBytes = uint64_t(info.fileChannels) * h * entry;
    // The whole table must be present before any of it is read.
    if (tableBytes > r.remaining()) return PsdStatus::Corrupt;
    std::vector<uint32_t> lengths(size_t(readChannels) * h);
    uint64_t total = 0;
    // Entries of unused channels are read only to pass the table; their lengths are neither stored
    // nor counted.
    for (size_t i = 0; i < size_t(info.fileChannels) * h; ++i) {
      uint32_t v;
      if (info.psb) {
        if (!r.be32(&v)) return PsdStatus::Corrupt;
      } else {
        uint16_t s;
        if (!r.be16(&s)) return PsdStatus::Corrupt;
        v = s;
      }
      if (i < lengths.size()) {
        lengths[i] = v;
        total += v;
      }
    }
    // The packed rows of the decoded channels must all be present before any is unpacked.
    if (total > r.remaining()) return PsdStatus::Corrupt;
    std::vector<uint8_t> packed;
    for (int c = 0; c < readChannels; ++c) {
      for (size_t y = 0; y < h; ++y) {
        if ((y & 63) == 0 && cancelled(cancel)) return PsdStatus::Cancelled;
        const uint32_t len = lengths[size_t(c) * h + y];
        // Checked before the resize, so a bad length cannot make a large allocation.
        if (len > rowBytes * 2 + 16) return PsdStatus::Corrupt;  // PackBits never grows that much
        packed.resize(len);
        if (!r.read(packed.data(), len)) return PsdStatus::Corrupt;
        // Each row must unpack to exactly rowBytes, or the file is Corrupt.
        if (!unpack_bits(packed.data(), len, row.data(), rowBytes)) return PsdStatus::Corrupt;
        scatter_row(row.data(), info, c, cmyk && c < 4, dst + y * dstRow);
      }
    }
  }
  // Runs after every channel is in place, because each pixel needs its alpha and its colour
  // together.
  if (info.hasAlpha) {
    if (info.depth == 8)
      unmatte<uint8_t, 255>(dst, w * h, info.bands(), cmyk);
    else
      unmatte<uint16_t, 65535>(reinterpret_cast<uint16_t*>(dst), w * h, info.bands(), cmyk);
  }
  return PsdStatus::Ok;
}

}  // namespace tvdec
