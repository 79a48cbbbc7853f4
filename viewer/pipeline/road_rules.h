// The rules by which the load road picks a road for a file: extension classes, size limits and
// the order in which the roads are tried. Facts about the file (its size, probed dimensions,
// a cache entry) are gathered by the caller; the choice itself is pure so it can be tested as a
// table and builds without Windows.
#pragma once

#include <cstdint>

namespace road {

// The device's largest bitmap side: an image with a longer side cannot go to the image view
// whole.
constexpr int kBitmapEdgeMax = 16384;
constexpr uint64_t kVeryLargeBytes = 536870912;   // 512 MiB of 4-byte pixels
constexpr uint64_t kCacheShownBytes = 104857600;  // 100 MiB
constexpr uint64_t kSmallFileBytes = 10485760;    // 10 MiB
constexpr int kPreviewEdge = 2048;
constexpr int kSmallPreviewEdge = 192;

// The last extension of a path, compared without regard to case.
bool has_extension(const wchar_t* path, const wchar_t* extension);
bool is_gif(const wchar_t* path);
bool is_heif_like(const wchar_t* path);  // .avif .heif .heic
bool is_webp(const wchar_t* path);
// .jpg .jpeg .jpe .jfif: the files whose pixels the decoder returns as stored, leaving their
// EXIF turn to the viewer.
bool is_jpeg(const wchar_t* path);

// Both sides above the bitmap limit, or more than 512 MiB of pixels, or (since such an image
// cannot be a bitmap either) one side above the limit.
bool is_very_large(int width, int height);
bool exceeds_bitmap(int width, int height);

enum class Road {
  None,        // nothing to show (no current file)
  Gif,         // the toolkit's own player
  Psd,         // the PSD tile cache
  Tiled,       // the large-image controller's tiled display
  Cache,       // the on-disk cache, shown at once
  SyncHeif,    // region read of a HEIF-like file on the UI thread
  SyncWebp,    // region read of a WebP file on the UI thread
  Sync,        // tv_decode_file on the UI thread
  Background,  // the background worker
  Failed,      // no road can show the file: the load ends with the failure hint
};

const char* road_name(Road road);

// What the load road knows about the current file when it picks a road.
struct RoadFacts {
  const wchar_t* path = nullptr;
  bool largePsd = false;     // a PSD or PSB file the tile cache takes
  bool raw = false;          // a camera RAW file (by extension)
  bool probed = false;       // width and height come from a successful probe
  int width = 0;
  int height = 0;
  bool cached = false;       // the on-disk cache holds the file
  uint64_t cachedBytes = 0;  // width x height x 4 of the cached pixels
  bool sizeKnown = false;    // the file's size could be read
  uint64_t fileSize = 0;
};

// The first road after `after` that fits the file (None: from the start). A road that was tried
// and failed is passed as `after` to get the next one; the background road is the last resort,
// except for an image no bitmap can hold, which fails once the tiled display could not take it.
Road next_road(const RoadFacts& facts, Road after = Road::None);

}  // namespace road
