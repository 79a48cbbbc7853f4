/*
 * Holds the pixel and file-format helpers beneath printing and wallpapers. It turns BGRA pictures
 * by quarter turns, flattens premultiplied BGRA onto white, builds 24-bit bottom-up BMPs in bands
 * or whole, sizes a reduced read that covers the desktop within a byte limit, and names and parses
 * wallpaper side files. turn_walk reduces each rotation to an origin and two strides, and
 * walk_rows does all pixel copying from them, so flatten_on_white, copy_turned_bgra and bmp_rows
 * share one addressing rule. Rotations other than 90, 180 and 270 count as 0.
 */
#include "viewer/app/shell/print_wallpaper_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <new>

namespace {

// Where the pixels of a turned picture lie in its source: pixel (tx, ty) of the turned picture is
// the 4-byte source pixel at origin + tx * stepX + ty * stepY.
struct TurnWalk {
  const uint8_t* origin = nullptr;
  // Steps may be negative. A stepX of ±4 means turned rows run along source rows; ±pitch means
  // they run down source columns.
  ptrdiff_t stepX = 4;
  ptrdiff_t stepY = 0;
  int width = 0;   // of the turned picture
  int height = 0;
};

// For 90 on a 3x2 source the result is 2 wide and 3 high, and turned (0,0) is source (0,1), the
// start of last_row. The caller must pass a height of at least 1, since last_row uses height - 1.
TurnWalk turn_walk(const uint8_t* src, size_t pitch, int width, int height, int rotation) {
  const ptrdiff_t p = ptrdiff_t(pitch);
  const uint8_t* last_row = src + size_t(height - 1) * pitch;
  switch (rotation) {
    case 90:  // (tx, ty) comes from (ty, height - 1 - tx)
      return {last_row, -p, 4, height, width};
    case 180:  // from (width - 1 - tx, height - 1 - ty)
      return {last_row + size_t(width - 1) * 4, -4, -p, width, height};
    case 270:  // from (width - 1 - ty, tx)
      return {src + size_t(width - 1) * 4, p, -4, height, width};
    default:
      return {src, 4, p, width, height};
  }
}

// Calls put(destination, source pixel) for every pixel of the turned rows [row0, row1), stored
// in `out` `outPx` bytes a pixel and `outRowBytes` a row, the last of those rows first when
// `bottomUp`. A quarter turn reads the source down its columns; it goes in strips of rows, so
// that each source line read from memory serves a whole strip instead of one pixel.
template <class Put>
void walk_rows(const TurnWalk& w, int row0, int row1, uint8_t* out, size_t outRowBytes, size_t outPx, bool bottomUp,
               Put put) {
  // Bottom-up, rows [8,10) put row 9 at out row 0 and row 8 at out row 1; top-down, row ty goes to
  // ty - row0.
  auto row_out = [&](int ty) { return out + size_t(bottomUp ? row1 - 1 - ty : ty - row0) * outRowBytes; };
  // Rotations 0 and 180 read source rows in order, so a plain row loop suffices.
  if (w.stepX == 4 || w.stepX == -4) {
    for (int ty = row0; ty < row1; ++ty) {
      const uint8_t* s = w.origin + ptrdiff_t(ty) * w.stepY;
      uint8_t* d = row_out(ty);
      for (int tx = 0; tx < w.width; ++tx, s += w.stepX, d += outPx) put(d, s);
    }
    return;
  }
  // For 90 and 270, stepY is ±4, so the 16 pixels a strip needs for one tx lie side by side in one
  // source row.
  constexpr int kStrip = 16;
  uint8_t* rows[kStrip];
  for (int top = row0; top < row1; top += kStrip) {
    const int n = std::min(kStrip, row1 - top);
    for (int i = 0; i < n; ++i) rows[i] = row_out(top + i);
    const uint8_t* column = w.origin + ptrdiff_t(top) * w.stepY;
    for (int tx = 0; tx < w.width; ++tx, column += w.stepX) {
      const uint8_t* s = column;
      const size_t at = size_t(tx) * outPx;
      for (int i = 0; i < n; ++i, s += w.stepY) put(rows[i] + at, s);
    }
  }
}

// Any other value, including negatives and 360, means no turn.
int known_rotation(int rotation) { return rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0; }

// Little-endian, the byte order the BMP header needs.
void put_le(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

}  // namespace

// Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, padded to 16. A width below 1
// gives 0.
size_t bgr_row_bytes(int width) { return width < 1 ? 0 : (size_t(width) * 3 + 3) / 4 * 4; }

// The raster has the turned size. It is empty on bad input or a failed allocation.
Raster flatten_on_white(const uint8_t* bgra, int width, int height, int rotation, void (*between)()) {
  Raster r;
  if (!bgra || width < 1 || height < 1) return r;
  // A pitch of width * 4: the input rows carry no padding.
  const TurnWalk walk = turn_walk(bgra, size_t(width) * 4, width, height, known_rotation(rotation));
  r.width = walk.width;
  r.height = walk.height;
  r.channels = 3;
  r.row_bytes = bgr_row_bytes(r.width);
  try {
    // Filled with zero so that the padding bytes of each row stay zero.
    r.bytes.assign(r.row_bytes * size_t(r.height), 0);
  } catch (const std::bad_alloc&) {
    return Raster();
  }
  constexpr int kBand = 256;
  for (int row0 = 0; row0 < r.height; row0 += kBand) {
    const int row1 = std::min(r.height, row0 + kBand);
    walk_rows(walk, row0, row1, r.bytes.data() + size_t(row0) * r.row_bytes, r.row_bytes, 3, false,
              [](uint8_t* d, const uint8_t* s) {
                // Premultiplied over white: c + 255 - alpha. Half-transparent black (0,0,0,128)
                // becomes 127; fully transparent becomes 255.
                const int white = 255 - s[3];
                // Premultiplied colours never exceed alpha; a pixel that does saturates.
                d[0] = uint8_t(std::min(255, s[0] + white));
                d[1] = uint8_t(std::min(255, s[1] + white));
                d[2] = uint8_t(std::min(255, s[2] + white));
              });
    // `between` is not called after the last band.
    if (between && row1 < r.height) between();
  }
  return r;
}

// `out` takes the turned picture with no padding, width * 4 bytes per turned row. At rotation 0
// only the source's pitch is dropped, row by row.
void copy_turned_bgra(const uint8_t* src, size_t pitch, int width, int height, int rotation, uint8_t* out,
                      bool bottomUp) {
  if (!src || !out || width < 1 || height < 1) return;
  rotation = known_rotation(rotation);
  const size_t row = size_t(width) * 4;
  if (rotation == 0) {
    for (int y = 0; y < height; ++y) std::memcpy(out + size_t(bottomUp ? height - 1 - y : y) * row, src + size_t(y) * pitch, row);
    return;
  }
  const TurnWalk walk = turn_walk(src, pitch, width, height, rotation);
  walk_rows(walk, 0, walk.height, out, size_t(walk.width) * 4, 4, bottomUp,
            [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 4); });
}

// A 5x2 picture gives 2 rows of 16 bytes plus the 54-byte header: 86. Turned by 90 it gives 5 rows
// of 8 bytes: 94. The answer is 0 on bad sizes or when the total exceeds the header's 32-bit size
// field, and callers treat 0 as failure.
uint64_t bmp_file_size(int width, int height, int rotation) {
  if (width < 1 || height < 1) return 0;
  const bool swap = known_rotation(rotation) % 180 != 0;
  const uint64_t image = uint64_t(bgr_row_bytes(swap ? height : width)) * uint64_t(swap ? width : height);
  return image > 0xFFFFFFFFu - 54 ? 0 : 54 + image;
}

// Offset 2 holds the file size, 10 the pixel offset, 14 the 40-byte info header size, 18 and 22
// the width and height, 26 the planes, 28 the bit count and 34 the image size. The zeroed rest
// leaves the pixels uncompressed.
bool bmp_header(int width, int height, int rotation, uint8_t out[54]) {
  const uint64_t size = bmp_file_size(width, height, rotation);
  if (size == 0) return false;
  const bool swap = known_rotation(rotation) % 180 != 0;
  std::memset(out, 0, 54);
  out[0] = 'B';
  out[1] = 'M';
  put_le(out + 2, uint32_t(size), 4);
  put_le(out + 10, 54, 4);
  put_le(out + 14, 40, 4);
  put_le(out + 18, uint32_t(swap ? height : width), 4);
  put_le(out + 22, uint32_t(swap ? width : height), 4);  // positive: rows bottom-up
  put_le(out + 26, 1, 2);
  put_le(out + 28, 24, 2);
  put_le(out + 34, uint32_t(size - 54), 4);
  return true;
}

// Fills `count` file rows starting at file row `first`; out must hold count * bgr_row_bytes(turned
// width). For a turned height of 10, first 0 and count 4, turned rows [6,10) are written and out
// row 0 gets turned row 9.
void bmp_rows(const uint8_t* bgra, int width, int height, int rotation, int first, int count, uint8_t* out) {
  if (!bgra || !out || width < 1 || height < 1) return;
  const TurnWalk walk = turn_walk(bgra, size_t(width) * 4, width, height, known_rotation(rotation));
  // A negative `first` starts at row 0; `count` is clipped to the rows left.
  first = std::max(first, 0);
  count = std::min(count, walk.height - first);
  if (count < 1) return;
  const size_t row = bgr_row_bytes(walk.width);
  // The padding of each row; the pixels overwrite the rest.
  for (int i = 0; i < count; ++i) std::memset(out + size_t(i) * row + size_t(walk.width) * 3, 0, row - size_t(walk.width) * 3);
  // File row f holds the turned picture's row height - 1 - f.
  walk_rows(walk, walk.height - first - count, walk.height - first, out, row, 3, true,
            [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 3); });
}

// Builds the whole file in memory: the header, then every file row, whose count is the turned
// height (the width for a quarter turn). It is empty on bad input, an oversized file or a failed
// allocation.
std::vector<uint8_t> bmp_file(const uint8_t* bgra, int width, int height, int rotation) {
  const uint64_t size = bmp_file_size(width, height, rotation);
  if (!bgra || size == 0) return {};
  std::vector<uint8_t> out;
  try {
    out.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return {};
  }
  bmp_header(width, height, rotation, out.data());
  bmp_rows(bgra, width, height, rotation, 0, known_rotation(rotation) % 180 ? width : height, out.data() + 54);
  return out;
}

// The smallest scale that covers both cover sides, never above 1, capped so that 4 bytes per pixel
// fit limitBytes. 8000x6000 covering 1920x1080 takes max(0.24, 0.18) = 0.24, giving 1920x1440.
// Cover sides below 1 count as 1.
bool reduced_cover_size(int width, int height, int coverWidth, int coverHeight, uint64_t limitBytes, int* outWidth,
                        int* outHeight) {
  if (width < 1 || height < 1 || !outWidth || !outHeight) return false;
  const double w = width, h = height;
  double scale = std::max(std::max(coverWidth, 1) / w, std::max(coverHeight, 1) / h);
  // Within the limit, a little under it so that rounding up stays there.
  const double most = std::sqrt(double(limitBytes) / 4.0 / (w * h)) * 0.999;
  scale = std::min({scale, most, 1.0});
  // Subtracting 1e-9 keeps a product such as 1920.0000000001 from rounding up to 1921. The clamp
  // keeps each side within [1, source side].
  const int64_t ow = std::clamp<int64_t>(int64_t(std::ceil(w * scale - 1e-9)), 1, width);
  const int64_t oh = std::clamp<int64_t>(int64_t(std::ceil(h * scale - 1e-9)), 1, height);
  // Even the clamped size can exceed a very small limit: a 1x1 result needs 4 bytes.
  if (uint64_t(ow) * uint64_t(oh) * 4 > limitBytes) return false;
  *outWidth = int(ow);
  *outHeight = int(oh);
  return true;
}

// Only an unturned picture qualifies. The extension is the text after the last dot, lower-cased,
// so "a.JPG" qualifies but "a.jpg.tif" does not.
bool wallpaper_takes_file_as_is(const std::wstring& path, int rotation) {
  if (rotation != 0) return false;
  const size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(wint_t(c)));
  return ext == L".jpg" || ext == L".jpeg" || ext == L".png" || ext == L".bmp";
}

// ".../wallpaper.bmp" for process 1234 and request 7 gives ".../wallpaper.bmp.1234.7.new".
std::wstring wallpaper_side_name(const std::wstring& bmp, uint32_t process, uint32_t request) {
  return bmp + L"." + std::to_wstring(process) + L"." + std::to_wstring(request) + L".new";
}

namespace {

// A run of 1 to 10 decimal digits at `at` that fits 32 bits; its end in *end.
bool read_number(const std::wstring& s, size_t at, uint32_t* value, size_t* end) {
  uint64_t v = 0;
  size_t i = at;
  while (i < s.size() && i - at < 10 && s[i] >= L'0' && s[i] <= L'9') v = v * 10 + uint64_t(s[i++] - L'0');
  if (i == at || v > 0xFFFFFFFFu || (i < s.size() && s[i] >= L'0' && s[i] <= L'9')) return false;
  *value = uint32_t(v);
  *end = i;
  return true;
}

// `text` must be lower case, since only the name's side is lowered. A name that ends early answers
// false.
bool same_lower(const std::wstring& s, size_t at, const wchar_t* text) {
  for (size_t i = 0; text[i]; ++i) {
    if (at + i >= s.size() || std::towlower(wint_t(s[at + i])) != wint_t(text[i])) return false;
  }
  return true;
}

}  // namespace

// "wallpaper.bmp.1234.7.new" answers true with process 1234, while "wallpaper.bmp.7.new" answers
// true with process 0. Head and tail match ignoring case; any other middle answers false.
bool wallpaper_side_file_process(const std::wstring& name, uint32_t* process) {
  static const wchar_t kHead[] = L"wallpaper.bmp.";
  static const wchar_t kTail[] = L".new";
  // The array sizes less their terminators give 14 and 4.
  const size_t head = sizeof kHead / sizeof kHead[0] - 1, tail = sizeof kTail / sizeof kTail[0] - 1;
  if (name.size() <= head + tail || !same_lower(name, 0, kHead) || !same_lower(name, name.size() - tail, kTail))
    return false;
  const std::wstring middle = name.substr(head, name.size() - head - tail);
  uint32_t first = 0, second = 0;
  size_t end = 0;
  if (!read_number(middle, 0, &first, &end)) return false;
  if (end == middle.size()) {
    if (process) *process = 0;
    return true;
  }
  if (middle[end] != L'.' || !read_number(middle, end + 1, &second, &end) || end != middle.size()) return false;
  if (process) *process = first;
  return true;
}
