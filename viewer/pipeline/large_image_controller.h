// The one large-image controller of the viewer: shows very large images and previews through the
// image view's tiled mode. Created at start-up for the main image view and kept until exit.
// UI thread only.
//
// The tiled display itself is not built yet: opening fails, so the load road falls through (or,
// for an image no bitmap can hold, ends with the failure hint), and the background road keeps
// large decodes whole instead of turning them into previews.
#pragma once

#include <cstdint>

class LargeImageController {
 public:
  LargeImageController(uint64_t image_view, uint64_t window);

  // Opens a file for the tiled display; *small says it turned out small enough for a bitmap.
  bool open(const wchar_t* path, bool* small);
  // Shows a preview (BGRA, packed) standing for a full image of fullWidth x fullHeight.
  bool openWithPreview(const wchar_t* path, int fullWidth, int fullHeight, const uint8_t* pixels, int width,
                       int height);
  // Whether openWithPreview can show anything: the background worker makes previews only then.
  bool showsPreviews() const { return false; }
  void close();
  // Makes the minimap's small picture of the file on a thread of its own.
  void generatePreviewAsync(const wchar_t* path, int edge);
  const uint8_t* previewPixels() const { return nullptr; }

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
