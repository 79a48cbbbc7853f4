/*
 * Sorts paths by their last extension and pictures by size, and picks a file's load road by
 * walking the roads in rank order. next_road turns the road just tried into a rank and returns the
 * first later road whose condition the facts meet. A failed road is therefore followed by the next
 * one that fits, with Background as the usual last resort and Failed ending the chain. No other
 * road follows the GIF and PSD roads.
 */
#include "viewer/pipeline/road_rules.h"

#include <cwctype>
#include <initializer_list>

namespace road {
namespace {

// Returns the last dot of the final path component, or null. A separator after a dot drops it, so
// "dir.x\file" has no extension. The result includes the dot.
const wchar_t* last_extension(const wchar_t* path) {
  if (!path) return nullptr;
  const wchar_t* dot = nullptr;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'.') dot = p;
    if (*p == L'\\' || *p == L'/') dot = nullptr;
  }
  return dot;
}

// Equal only when both strings end together: ".JPG" matches ".jpg", but ".jpgx" does not.
bool same_text_nocase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

bool any_extension(const wchar_t* path, std::initializer_list<const wchar_t*> list) {
  for (const wchar_t* e : list)
    if (has_extension(path, e)) return true;
  return false;
}

// Orders the roads for next_road. The three sync roads share rank 5, so after any of them the next
// road is Background.
int rank(Road r) {
  switch (r) {
    case Road::None: return 0;
    case Road::Gif: return 1;
    case Road::Psd: return 2;
    case Road::Tiled: return 3;
    case Road::Cache: return 4;
    case Road::SyncHeif:
    case Road::SyncWebp:
    case Road::Sync: return 5;
    case Road::Background: return 6;
    case Road::Failed: return 7;
  }
  // A value outside the enum ranks as Failed, past every road.
  return 7;
}

}  // namespace

bool has_extension(const wchar_t* path, const wchar_t* extension) {
  const wchar_t* ext = last_extension(path);
  return ext && extension && same_text_nocase(ext, extension);
}

bool is_gif(const wchar_t* path) { return has_extension(path, L".gif"); }
bool is_heif_like(const wchar_t* path) { return any_extension(path, {L".avif", L".heif", L".heic"}); }
bool is_webp(const wchar_t* path) { return has_extension(path, L".webp"); }
bool is_jpeg(const wchar_t* path) { return any_extension(path, {L".jpg", L".jpeg", L".jpe", L".jfif"}); }

// Strictly greater, so a side of exactly 16384 still fits.
bool exceeds_bitmap(int width, int height) { return width > kBitmapEdgeMax || height > kBitmapEdgeMax; }

bool is_very_large(int width, int height) {
  // Sides below 1 count as unknown, never as very large. For example, 12000x12000 is within the
  // bitmap limit, but 12000*12000*4 = 576,000,000 exceeds 536,870,912, so it is very large.
  if (width < 1 || height < 1) return false;
  return exceeds_bitmap(width, height) || uint64_t(width) * uint64_t(height) * 4 > kVeryLargeBytes;
}

const char* road_name(Road road) {
  switch (road) {
    case Road::None: return "none";
    case Road::Gif: return "gif";
    case Road::Psd: return "psd";
    case Road::Tiled: return "tiled";
    case Road::Cache: return "cache";
    case Road::SyncHeif: return "avif-sync";
    case Road::SyncWebp: return "webp-sync";
    case Road::Sync: return "sync";
    case Road::Background: return "bg";
    case Road::Failed: return "failed";
  }
  return "?";
}

Road next_road(const RoadFacts& f, Road after) {
  // A GIF the player cannot load is not tried elsewhere: its content decides nothing here.
  if (after == Road::Gif) return Road::Failed;
  // The PSD conversion finishes or ends the load itself.
  if (after == Road::Psd) return Road::None;
  // For example, after Tiled (rank 3) a file cached at 50 MiB gets Cache; after Cache (rank 4) it
  // gets Sync or Background.
  const int from = rank(after);
  if (from < rank(Road::Gif) && is_gif(f.path)) return Road::Gif;
  if (from < rank(Road::Psd) && f.largePsd) return Road::Psd;
  // RAW files and unprobed sizes are never treated as very large.
  const bool large = !f.raw && f.probed && is_very_large(f.width, f.height);
  if (from < rank(Road::Tiled) && large) return Road::Tiled;
  // The tiled display was the only one that could hold it.
  if (large && exceeds_bitmap(f.width, f.height)) return Road::Failed;
  if (from < rank(Road::Cache) && f.cached && f.cachedBytes <= kCacheShownBytes) return Road::Cache;
  // An entry too large to show at once is copied by the worker, never decoded on this thread.
  if (from < rank(Road::Background) && f.cached && f.cachedBytes > kCacheShownBytes) return Road::Background;
  // Strictly under 10 MiB, and never for RAW files.
  if (from < rank(Road::Sync) && f.sizeKnown && f.fileSize < kSmallFileBytes && !f.raw) {
    if (is_heif_like(f.path)) return Road::SyncHeif;
    if (is_webp(f.path)) return Road::SyncWebp;
    return Road::Sync;
  }
  // After Background (rank 6) or Failed, no road is left.
  if (from < rank(Road::Background)) return Road::Background;
  return Road::Failed;
}

}  // namespace road
