#include "viewer/pipeline/large_image_controller.h"

LargeImageController* g_large_image = nullptr;

LargeImageController::LargeImageController(uint64_t image_view, uint64_t window)
    : imageView_(image_view), window_(window) {}
