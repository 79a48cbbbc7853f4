/*
 * Encodes and decodes the 64-byte little-endian header of a cache file and checks that the pixel
 * area a header claims fits inside its file. It derives a source's 64-bit key with FNV-1a over the
 * path's UTF-16LE bytes followed by the source's stamp, and turns keys into 16-hex-digit file
 * names and back. CacheIndex keeps its entries in a hash map with a running byte total that put
 * and remove adjust, and oldest scans every entry for the least recent access.
 */
#include "viewer/pipeline/image_cache_format.h"

#include <cstdio>
#include <cstring>
#include <cwctype>

namespace {

// The lowest byte is written first, so the format is little-endian on any host; 0x01020304 becomes
// 04 03 02 01.
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
  uint32_t v = 0;
  // Reads from the highest byte down, shifting each one in, which is the inverse of put_u32.
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr uint8_t kMagic[4] = {'T', 'V', 'V', 'C'};

// Emits one to four bytes by range; U+00E9 becomes 0xC3 0xA9 (0xC0|3, 0x80|0x29).
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void encode_cache_header(const CacheFileHeader& h, uint8_t out[kCacheHeaderBytes]) {
  // Zeroing first leaves the reserved bytes 20 to 23 and 52 to 63 as zeros.
  std::memset(out, 0, kCacheHeaderBytes);
  std::memcpy(out, kMagic, 4);
  put_u32(out + 4, kCacheVersion);
  put_u32(out + 8, h.width);
  put_u32(out + 12, h.height);
  put_u32(out + 16, h.rowBytes);
  put_u64(out + 24, h.sourceTime);
  put_u64(out + 32, h.sourceSize);
  put_u32(out + 40, uint32_t(h.fullWidth));
  put_u32(out + 44, uint32_t(h.fullHeight));
  put_u32(out + 48, h.colorHash);
}

bool decode_cache_header(const uint8_t* bytes, size_t size, CacheFileHeader* h) {
  if (!bytes || size < kCacheHeaderBytes) return false;
  // A file of another version is refused here, so it is never read as an entry.
  if (std::memcmp(bytes, kMagic, 4) != 0 || get_u32(bytes + 4) != kCacheVersion) return false;
  h->width = get_u32(bytes + 8);
  h->height = get_u32(bytes + 12);
  h->rowBytes = get_u32(bytes + 16);
  h->sourceTime = get_u64(bytes + 24);
  h->sourceSize = get_u64(bytes + 32);
  h->fullWidth = int32_t(get_u32(bytes + 40));
  h->fullHeight = int32_t(get_u32(bytes + 44));
  h->colorHash = get_u32(bytes + 48);
  return true;
}

bool cache_header_fits_file(const CacheFileHeader& h, uint64_t fileBytes) {
  // Width and height are kept below 2^31 so they pass through the viewer's int sizes.
  if (h.width < 1 || h.height < 1 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu) return false;
  // Rows carry no padding: exactly four bytes per pixel.
  if (uint64_t(h.rowBytes) != uint64_t(h.width) * 4) return false;
  const uint64_t pixels = uint64_t(h.rowBytes) * h.height;  // < 2^63, no wrap
  // The size is compared before the subtraction, so the subtraction cannot wrap. For width 100 and
  // height 50, rowBytes is 400, the pixels take 20000 bytes, and the file needs at least 20064.
  return fileBytes >= kCacheHeaderBytes && fileBytes - kCacheHeaderBytes >= pixels;
}

uint64_t fnv1a64_bytes(uint64_t hash, const void* bytes, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t cache_key_normalized(const wchar_t* path, size_t length, uint64_t time, uint64_t size) {
  uint64_t hash = kFnvOffsetBasis;
  for (size_t i = 0; i < length; ++i) {
    // Each unit is masked to 16 bits and hashed as two bytes, low byte first, so a 32-bit wchar_t
    // gives the same key.
    const uint32_t unit = uint32_t(path[i]) & 0xFFFF;
    const uint8_t le[2] = {uint8_t(unit), uint8_t(unit >> 8)};
    hash = fnv1a64_bytes(hash, le, 2);
  }
  // The stamp joins the hash, so a source rewritten or resized at the same path gets a new key.
  uint8_t tail[16];
  put_u64(tail, time);
  put_u64(tail + 8, size);
  return fnv1a64_bytes(hash, tail, sizeof tail);
}

std::wstring cache_file_name(uint64_t key) {
  char text[32];
  // The key is written as 16 zero-padded lowercase hex digits; key 0x1f becomes
  // "000000000000001f.tvcache".
  std::snprintf(text, sizeof text, "%016llx.tvcache", static_cast<unsigned long long>(key));
  return std::wstring(text, text + std::strlen(text));
}

uint64_t cache_key_from_name(const std::wstring& name) {
  static const wchar_t kExt[] = L".tvcache";
  const size_t extLen = 8;
  // A name with an empty stem, or a stem longer than 16 digits, is refused, so the shift below
  // never loses bits.
  if (name.size() <= extLen || name.size() - extLen > 16) return 0;
  for (size_t i = 0; i < extLen; ++i) {
    wchar_t c = name[name.size() - extLen + i];
    // The extension is compared without regard to ASCII case.
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    if (c != kExt[i]) return 0;
  }
  uint64_t key = 0;
  for (size_t i = 0; i + extLen < name.size(); ++i) {
    const wchar_t c = name[i];
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return 0;
    // Each digit shifts in 4 bits, and stems shorter than 16 digits are accepted too.
    key = (key << 4) | uint64_t(digit);
  }
  return key;
}

const CacheEntry* CacheIndex::find(uint64_t key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

CacheEntry* CacheIndex::find(uint64_t key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void CacheIndex::put(uint64_t key, CacheEntry entry) {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // The old bytes leave the total before the new ones join it, so the total stays the sum over
    // all entries.
    total_ -= it->second.fileBytes;
    it->second = std::move(entry);
    total_ += it->second.fileBytes;
    return;
  }
  total_ += entry.fileBytes;
  entries_.emplace(key, std::move(entry));
}

bool CacheIndex::remove(uint64_t key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  total_ -= it->second.fileBytes;
  entries_.erase(it);
  return true;
}

bool CacheIndex::oldest(uint64_t* key) const {
  const std::pair<const uint64_t, CacheEntry>* best = nullptr;
  for (const auto& kv : entries_) {
    // The strict comparison keeps the first entry found among equal access times.
    if (!best || kv.second.lastAccess < best->second.lastAccess) best = &kv;
  }
  if (!best) return false;
  *key = best->first;
  return true;
}

void CacheIndex::clear() {
  entries_.clear();
  total_ = 0;
}

std::string cache_json_path(const std::wstring& path, size_t maxBytes) {
  std::string utf8;
  for (size_t i = 0; i < path.size(); ++i) {
    uint32_t cp = uint32_t(path[i]);
    // With a 16-bit wchar_t every unit is taken as UTF-16; with a 32-bit one, values from 0x10000
    // up are taken as code points.
    if (sizeof(wchar_t) == 2 || cp < 0x10000) {
      cp &= 0xFFFF;
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < path.size() &&
          (uint32_t(path[i + 1]) & 0xFFFF) >= 0xDC00 && (uint32_t(path[i + 1]) & 0xFFFF) <= 0xDFFF) {
        // A surrogate pair becomes one code point; D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + ((uint32_t(path[i + 1]) & 0xFFFF) - 0xDC00);
        ++i;
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
      }
    } else if (cp > 0x10FFFF) {
      cp = 0xFFFD;
    }
    std::string one;
    append_utf8(one, cp);
    // The limit is checked per whole character, so no UTF-8 sequence is cut. It counts bytes
    // before escaping, so the escaped text can be longer than maxBytes.
    if (utf8.size() + one.size() > maxBytes) break;
    utf8 += one;
  }
  std::string out;
  for (char c : utf8) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (uint8_t(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(uint8_t(c)));
      out += esc;
    } else {
      out += c;
    }
  }
  return out;
}

uint64_t fnv1a64_wide(const wchar_t* text, size_t length) {
  uint64_t hash = kFnvOffsetBasis;
  for (size_t i = 0; i < length; ++i) {
    hash ^= uint64_t(uint32_t(text[i]) & 0xFFFF);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::wstring psd_tile_file_name(const wchar_t* path) {
  std::wstring folded = path ? path : L"";
  // The path is folded unit by unit as given and is not made absolute, so different spellings of
  // one file get different names.
  for (auto& c : folded) c = c == L'/' ? L'\\' : wchar_t(std::towlower(wint_t(c)));
  char text[32];
  std::snprintf(text, sizeof text, "%016llx.tif",
                static_cast<unsigned long long>(fnv1a64_wide(folded.data(), folded.size())));
  return std::wstring(text, text + std::strlen(text));
}
