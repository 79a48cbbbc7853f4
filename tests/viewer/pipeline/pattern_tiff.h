// A large test picture written by libvips without holding it in memory: red follows x, green
// follows y and blue is a checkerboard of 64-pixel cells, so a screenshot tells which part of the
// picture is shown and whether it is shown at full resolution. Header only, for the programs that
// link libvips (vips_init must have run): the tests and the large-image benchmark.
#pragma once

#include <windows.h>
#include <vips/vips.h>

#include <string>

namespace testsupport {

// How the pattern is laid out in the file: one deflated image in strips, the same LZW coded, a
// tiled pyramid with JPEG tiles, or one page of LZW-coded 256-pixel tiles without reduced pages.
enum class PatternLayout { Strips, StripsLzw, Pyramid, TilesLzw };

// Writes the pattern as a TIFF of that layout; BigTIFF when asked (pictures past 4 GiB need it).
// False (with libvips' error buffer filled) when it could not be written.
inline bool WritePatternTiff(const std::wstring& path, int w, int h, PatternLayout layout, bool bigTiff = false) {
  const int units = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string p(units > 0 ? units - 1 : 0, '\0');
  if (units > 1) WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, p.data(), units, nullptr, nullptr);
  VipsImage* base = vips_image_new();
  VipsImage** t = reinterpret_cast<VipsImage**>(vips_object_local_array(VIPS_OBJECT(base), 12));
  bool ok = !vips_xyz(&t[0], w, h, nullptr) && !vips_extract_band(t[0], &t[1], 0, nullptr) &&
            !vips_extract_band(t[0], &t[2], 1, nullptr) && !vips_linear1(t[1], &t[3], 255.0 / w, 0, nullptr) &&
            !vips_linear1(t[2], &t[4], 255.0 / h, 0, nullptr) && !vips_rshift_const1(t[1], &t[5], 6, nullptr) &&
            !vips_rshift_const1(t[2], &t[6], 6, nullptr) && !vips_eorimage(t[5], t[6], &t[7], nullptr) &&
            !vips_andimage_const1(t[7], &t[8], 1, nullptr) && !vips_linear1(t[8], &t[9], 255, 0, nullptr);
  VipsImage* bands[3] = {t[3], t[4], t[9]};
  ok = ok && !vips_bandjoin(bands, &t[10], 3, nullptr) && !vips_cast_uchar(t[10], &t[11], nullptr);
  if (ok) {
    const gboolean big = bigTiff ? TRUE : FALSE;
    switch (layout) {
      case PatternLayout::Pyramid:
        ok = !vips_tiffsave(t[11], p.c_str(), "tile", TRUE, "tile_width", 256, "tile_height", 256, "pyramid", TRUE,
                            "compression", VIPS_FOREIGN_TIFF_COMPRESSION_JPEG, "Q", 85, "bigtiff", big, nullptr);
        break;
      case PatternLayout::TilesLzw:
        ok = !vips_tiffsave(t[11], p.c_str(), "tile", TRUE, "tile_width", 256, "tile_height", 256, "compression",
                            VIPS_FOREIGN_TIFF_COMPRESSION_LZW, "bigtiff", big, nullptr);
        break;
      case PatternLayout::Strips:
      case PatternLayout::StripsLzw:
        ok = !vips_tiffsave(t[11], p.c_str(), "compression",
                            layout == PatternLayout::Strips ? VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE
                                                            : VIPS_FOREIGN_TIFF_COMPRESSION_LZW,
                            "bigtiff", big, nullptr);
        break;
    }
  }
  g_object_unref(base);
  return ok;
}

// A tiled pyramid (true) or one deflated image in strips (false).
inline bool WritePatternTiff(const std::wstring& path, int w, int h, bool pyramid, bool bigTiff = false) {
  return WritePatternTiff(path, w, h, pyramid ? PatternLayout::Pyramid : PatternLayout::Strips, bigTiff);
}

}  // namespace testsupport
