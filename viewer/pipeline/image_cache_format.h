// The decoded-image cache's file format and bookkeeping, without any Windows call, so it builds
// natively too: the 64-byte header of a ".tvcache" file, the 64-bit key of a source file, the
// rule that decides whether a file on disk may be read as an entry, and the index with its byte
// total and least-recently-used order. image_cache.{h,cpp} does the files, mappings and threads.
//
// A cache file is the header followed at once by row bytes x height bytes of B, G, R, A pixels,
// top-down, premultiplied:
//   0 magic "TVVC"   4 version u32 (2)   8 width u32   12 height u32   16 row bytes u32
//   20 reserved 0    24 source last-write FILETIME u64   32 source size u64
//   40 full width i32   44 full height i32   48 colour configuration hash u32   52 twelve zeros
// All little-endian. Full width and height differ from width and height only for a preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

inline constexpr size_t kCacheHeaderBytes = 64;
inline constexpr uint32_t kCacheVersion = 2;
inline constexpr uint64_t kCacheDefaultLimit = 2ull << 30;

struct CacheFileHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowBytes = 0;
  uint64_t sourceTime = 0;
  uint64_t sourceSize = 0;
  int32_t fullWidth = 0;
  int32_t fullHeight = 0;
  uint32_t colorHash = 0;
};

// Writes the header's 64 bytes (magic, version, fields, zeros).
void encode_cache_header(const CacheFileHeader& header, uint8_t out[kCacheHeaderBytes]);
// Reads a header: false unless `size` is at least 64 and the magic and version match.
bool decode_cache_header(const uint8_t* bytes, size_t size, CacheFileHeader* header);

// Whether a file of `fileBytes` bytes with this header holds a readable image: width and height
// at least 1, row bytes exactly width x 4, and the file long enough for the header and every
// row (in 64 bits, so no claimed size wraps). Anything else must never be mapped as pixels.
bool cache_header_fits_file(const CacheFileHeader& header, uint64_t fileBytes);

// FNV-1a 64 over bytes, continuing from `hash` (start with kFnvOffsetBasis).
inline constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
uint64_t fnv1a64_bytes(uint64_t hash, const void* bytes, size_t count);

// The key of a source file from its normalised path (already absolute, "/" turned into "\\" and
// lower-cased; only the low 16 bits of each unit count, hashed as UTF-16LE), its last-write time
// and its size (each as 8 little-endian bytes).
uint64_t cache_key_normalized(const wchar_t* path, size_t length, uint64_t time, uint64_t size);

// "%016llx.tvcache"
std::wstring cache_file_name(uint64_t key);
// The key from a file name "<hex>.tvcache" (any case); 0 when the name is not one.
uint64_t cache_key_from_name(const std::wstring& name);

// One indexed cache file.
struct CacheEntry {
  std::wstring sourcePath;  // empty for entries found by the scan
  uint64_t sourceTime = 0;
  uint64_t sourceSize = 0;
  std::wstring cachePath;
  uint64_t fileBytes = 0;   // header plus pixels
  uint64_t lastAccess = 0;  // FILETIME
  int width = 0;
  int height = 0;
};

// The index and its byte total. Not locked: the cache holds its mutex around every call.
class CacheIndex {
 public:
  const CacheEntry* find(uint64_t key) const;
  CacheEntry* find(uint64_t key);
  // Indexes the entry under key; an entry already there is replaced and its bytes leave the
  // total before the new ones join it.
  void put(uint64_t key, CacheEntry entry);
  // Removes the key's entry and its bytes; false when there is none.
  bool remove(uint64_t key);
  // The key of the entry with the smallest last access (the first such in the map's order);
  // false when the index is empty.
  bool oldest(uint64_t* key) const;
  void clear();

  uint64_t total() const { return total_; }
  size_t count() const { return entries_.size(); }
  const std::unordered_map<uint64_t, CacheEntry>& entries() const { return entries_; }

 private:
  std::unordered_map<uint64_t, CacheEntry> entries_;
  uint64_t total_ = 0;
};

// The listing's text for a source path: UTF-8 (from UTF-16 units, unpaired surrogates as
// U+FFFD), at most maxBytes bytes of whole characters, with backslashes and double quotes
// escaped and control characters written as \u00XX so the listing stays valid JSON.
std::string cache_json_path(const std::wstring& path, size_t maxBytes = 779);

// FNV-1a 64 with one step per UTF-16 unit (XOR the whole unit, then multiply): the PSD tile
// cache's name of a source path, which the caller has lower-cased with "/" turned into "\\".
// Unlike cache_key_normalized it works on units, not bytes; the two are different hashes.
uint64_t fnv1a64_wide(const wchar_t* text, size_t length);
// The PSD tile cache's file name of a source path as given (not made absolute): "%016llx.tif" of
// fnv1a64_wide over the path lower-cased (towlower per unit) with "/" turned into "\\".
std::wstring psd_tile_file_name(const wchar_t* path);
