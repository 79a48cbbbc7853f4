// Rendering without a window: a stand-alone ui::Renderer whose drawing goes into an offscreen
// Direct2D bitmap, read back to the CPU for checks and saved as PNG for looking at.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/render/renderer.h"

namespace testsupport {

class Offscreen {
 public:
  // Makes the renderer stand alone (its own factories) and targets a width x height bitmap at
  // 96 DPI. Ok() tells whether all of it worked.
  Offscreen(ui::Renderer& renderer, int width, int height);
  bool Ok() const { return ok_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Copies the target to the CPU; pixels are B, G, R, A premultiplied, top-down.
  bool ReadBack();
  std::array<int, 4> Pixel(int x, int y) const;
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // Counts pixels whose B, G, R are all within `tolerance` of the colour's.
  int CountNear(int b, int g, int r, int tolerance) const;
  // Writes the last read-back as PNG (for looking at a failing case); false on failure.
  bool SavePng(const std::wstring& path) const;

 private:
  ui::Renderer& renderer_;
  int width_, height_;
  bool ok_ = false;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> context_;
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> target_;
  std::vector<uint8_t> pixels_;
};

// A bitmap's pixels, top-down premultiplied BGRA, through a CPU-readable copy made on `context`;
// empty on failure.
std::vector<uint8_t> ReadBitmapPixels(ID2D1DeviceContext* context, ID2D1Bitmap* bitmap);

}  // namespace testsupport
