/*
 * Keeps the one record of the picture on screen in a file-local value. note_shown_image overwrites
 * it whole, invalid input clears it, and a null or empty pixelsFile falls back to the opened file.
 */
#include "viewer/pipeline/shown_image.h"

namespace {
ShownImage g_shown;
}

void note_shown_image(const wchar_t* file, int width, int height, ShownFrom from, const wchar_t* pixelsFile) {
  if (!file || !*file || width < 1 || height < 1) {
    forget_shown_image();
    return;
  }
  g_shown.file = file;
  g_shown.pixelsFile = pixelsFile && *pixelsFile ? pixelsFile : file;
  g_shown.width = width;
  g_shown.height = height;
  g_shown.from = from;
}

void forget_shown_image() { g_shown = ShownImage{}; }

const ShownImage& shown_image() { return g_shown; }
