// Which picture the main image view shows, as the road that put it there recorded it: its file,
// its whole size and where its pixels can be had again. The current file of the list moves on at
// once when the user steps, while the view keeps the last picture until the next one is shown
// (a background decode, a PSD conversion); whoever hands the picture on (copy, print, wallpaper,
// Save As, drag-out) asks this record, never the file list. A road that starts and shows nothing
// yet leaves the record as it is; a road that empties the view forgets it. UI thread only.
#pragma once

#include <string>

enum class ShownFrom {
  Decode,      // a decode shown whole as the view's bitmap; the source cache keeps its pixels
  ImageCache,  // the image cache's entry of the file, shown whole (its pixels stay in the entry)
  Tiles,       // the large-image controller: a preview, a layer or tiles of the whole picture
  BitmapOnly,  // only the view's bitmap holds the picture (an animated GIF's frame)
};

struct ShownImage {
  std::wstring file;        // the file the user opened; empty when nothing is shown
  std::wstring pixelsFile;  // the file its pixels are read from (a large PSD's TIFF), else `file`
  int width = 0;            // the whole picture, unturned
  int height = 0;
  ShownFrom from = ShownFrom::Decode;
};

void note_shown_image(const wchar_t* file, int width, int height, ShownFrom from, const wchar_t* pixelsFile = nullptr);
void forget_shown_image();
// The record; its file is empty when no road has shown anything since the view was emptied.
const ShownImage& shown_image();
