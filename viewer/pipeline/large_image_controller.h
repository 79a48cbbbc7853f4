// The one large-image controller of the viewer: shows very large images and previews through the
// image view's tiled mode. Created at start-up for the main image view and kept until exit.
// UI thread only.
#pragma once

#include <cstdint>

class LargeImageController {
 public:
  LargeImageController(uint64_t image_view, uint64_t window);

  // Full size of the image the controller shows; 0 when it shows none.
  int imageWidth() const { return fullWidth_; }
  int imageHeight() const { return fullHeight_; }
  // Passes a zoom through the controller's own limits.
  float clampZoom(float zoom) const { return zoom; }

 private:
  uint64_t imageView_ = 0;
  uint64_t window_ = 0;
  int fullWidth_ = 0;
  int fullHeight_ = 0;
};

// Null until start-up creates it.
extern LargeImageController* g_large_image;
