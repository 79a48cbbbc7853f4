#include "viewer/app/shell/print_wallpaper_rules.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>

namespace {

bool allocate(Raster& r, int width, int height, int channels) {
  if (width < 1 || height < 1) return false;
  r.width = width;
  r.height = height;
  r.channels = channels;
  r.row_bytes = channels == 3 ? bgr_row_bytes(width) : size_t(width) * 4;
  try {
    r.bytes.assign(r.row_bytes * size_t(height), 0);
  } catch (const std::bad_alloc&) {
    r = Raster();
    return false;
  }
  return true;
}

void put_le(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Pixels of `px` bytes, rows `pitch` apart, into `out` turned clockwise by 90, 180 or 270 degrees
// (anything else: as they are), rows `outRowBytes` apart, from the bottom row up when `bottomUp`.
void copy_turned(const uint8_t* src, size_t pitch, int width, int height, size_t px, int rotation, uint8_t* out,
                 size_t outRowBytes, bool bottomUp) {
  if (rotation != 90 && rotation != 180 && rotation != 270) rotation = 0;
  const bool swap = rotation == 90 || rotation == 270;
  const int tw = swap ? height : width, th = swap ? width : height;
  for (int ty = 0; ty < th; ++ty) {
    uint8_t* dst = out + size_t(bottomUp ? th - 1 - ty : ty) * outRowBytes;
    if (rotation == 0) {
      std::memcpy(dst, src + size_t(ty) * pitch, size_t(tw) * px);
      continue;
    }
    for (int tx = 0; tx < tw; ++tx) {
      int x, y;
      if (rotation == 90) {
        x = ty;
        y = height - 1 - tx;
      } else if (rotation == 180) {
        x = width - 1 - tx;
        y = height - 1 - ty;
      } else {
        x = width - 1 - ty;
        y = tx;
      }
      std::memcpy(dst + size_t(tx) * px, src + size_t(y) * pitch + size_t(x) * px, px);
    }
  }
}

}  // namespace

size_t bgr_row_bytes(int width) { return width < 1 ? 0 : (size_t(width) * 3 + 3) / 4 * 4; }

Raster flatten_on_white(const uint8_t* bgra, int width, int height) {
  Raster r;
  if (!bgra || !allocate(r, width, height, 3)) return r;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = bgra + size_t(y) * size_t(width) * 4;
    uint8_t* out = r.bytes.data() + size_t(y) * r.row_bytes;
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      const int white = 255 - in[3];
      // Premultiplied colours never exceed alpha; a pixel that does saturates.
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min(255, in[c] + white));
    }
  }
  return r;
}

Raster bgra_raster(const uint8_t* bgra, int width, int height) {
  Raster r;
  if (!bgra || !allocate(r, width, height, 4)) return r;
  std::memcpy(r.bytes.data(), bgra, r.bytes.size());
  return r;
}

Raster turn_raster(const Raster& s, int rotation) {
  if (rotation != 90 && rotation != 180 && rotation != 270) return s;
  const bool swap = rotation != 180;
  Raster t;
  if (!allocate(t, swap ? s.height : s.width, swap ? s.width : s.height, s.channels)) return t;
  copy_turned(s.bytes.data(), s.row_bytes, s.width, s.height, size_t(s.channels), rotation, t.bytes.data(),
              t.row_bytes, false);
  return t;
}

void copy_turned_bgra(const uint8_t* src, size_t pitch, int width, int height, int rotation, uint8_t* out,
                      bool bottomUp) {
  if (!src || !out || width < 1 || height < 1) return;
  const bool swap = rotation == 90 || rotation == 270;
  copy_turned(src, pitch, width, height, 4, rotation, out, size_t(swap ? height : width) * 4, bottomUp);
}

std::vector<uint8_t> bmp_file(const Raster& raster) {
  if (raster.width < 1 || raster.height < 1) return {};
  const size_t row = bgr_row_bytes(raster.width);
  const size_t image = row * size_t(raster.height);
  if (image > 0xFFFFFFFFu - 54) return {};  // the header's 32-bit sizes
  std::vector<uint8_t> out;
  try {
    out.assign(54 + image, 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  out[0] = 'B';
  out[1] = 'M';
  put_le(out, 2, uint32_t(54 + image), 4);
  put_le(out, 10, 54, 4);
  put_le(out, 14, 40, 4);
  put_le(out, 18, uint32_t(raster.width), 4);
  put_le(out, 22, uint32_t(raster.height), 4);
  put_le(out, 26, 1, 2);
  put_le(out, 28, 24, 2);
  put_le(out, 34, uint32_t(image), 4);
  const size_t px = size_t(raster.channels);
  for (int y = 0; y < raster.height; ++y) {
    const uint8_t* in = raster.bytes.data() + size_t(raster.height - 1 - y) * raster.row_bytes;
    uint8_t* dst = out.data() + 54 + size_t(y) * row;
    for (int x = 0; x < raster.width; ++x) std::memcpy(dst + size_t(x) * 3, in + size_t(x) * px, 3);
  }
  return out;
}

bool wallpaper_takes_file_as_is(const std::wstring& path, int rotation) {
  if (rotation != 0) return false;
  const size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(wint_t(c)));
  return ext == L".jpg" || ext == L".jpeg" || ext == L".png" || ext == L".bmp";
}
