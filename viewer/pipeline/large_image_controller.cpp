/*
 * Defines the controller's global pointer. The constructor only stores the view and window
 * handles, both opens report false without showing anything, close clears the full size, and the
 * preview build does nothing.
 */
#include "viewer/pipeline/large_image_controller.h"

LargeImageController* g_large_image = nullptr;

LargeImageController::LargeImageController(uint64_t image_view, uint64_t window)
    : imageView_(image_view), window_(window) {}

bool LargeImageController::open(const wchar_t*, bool* small) {
  if (small) *small = false;
  return false;
}

bool LargeImageController::openWithPreview(const wchar_t*, int, int, const uint8_t*, int, int) { return false; }

void LargeImageController::close() {
  fullWidth_ = 0;
  fullHeight_ = 0;
}

void LargeImageController::generatePreviewAsync(const wchar_t*, int) {}
