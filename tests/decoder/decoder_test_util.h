// Helpers for talvo-decoder's tests: fixture images written with libvips, a DecodeResult that
// frees itself, and pixel look-ups in BGRA results.
#pragma once

#include <gtest/gtest.h>
#include <vips/vips8>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/talvo_decoder.h"

namespace dectest {

inline void EnsureVips() {
  static const bool ok = vips_init("talvo-decoder-test") == 0;
  ASSERT_TRUE(ok);
}

inline std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
  return s;
}

// width x height in four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right; with alpha, the bottom half is half transparent.
inline vips::VImage Quadrants(int width, int height, bool alpha = false) {
  std::vector<uint8_t> px(size_t(width) * height * (alpha ? 4 : 3));
  const int bands = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &px[(size_t(y) * width + x) * bands];
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      const uint8_t* c = rgb[(bottom ? 2 : 0) + (right ? 1 : 0)];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      if (alpha) p[3] = bottom ? 128 : 255;
    }
  return vips::VImage::new_from_memory_copy(px.data(), px.size(), width, height, bands, VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Saves with libvips by the path's suffix (options after it in brackets, libvips style).
inline void Save(const vips::VImage& image, const std::wstring& path, const std::string& options = "") {
  image.write_to_file((Utf8(path) + options).c_str());
}

struct Result {
  DecodeResult r;
  Result() { tv_decode_result_init(&r); }
  ~Result() { tv_decode_result_free(&r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  DecodeResult* operator&() { return &r; }
  DecodeResult* operator->() { return &r; }
  // B, G, R, A of pixel (x, y).
  std::vector<int> At(int x, int y) const {
    const uint8_t* p = r.pixels + (size_t(y) * r.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

inline std::vector<int> At(const uint8_t* bgra, int width, int x, int y) {
  const uint8_t* p = bgra + (size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult Near(const std::vector<int>& got, std::vector<int> want, int tolerance) {
  for (size_t i = 0; i < 4; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "got BGRA " << got[0] << "," << got[1] << "," << got[2] << "," << got[3]
                                           << " want " << want[0] << "," << want[1] << "," << want[2] << ","
                                           << want[3];
  return ::testing::AssertionSuccess();
}

// BGRA of the quadrant colours (opaque).
inline const std::vector<int> kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255},
    kWhite{255, 255, 255, 255};

}  // namespace dectest
