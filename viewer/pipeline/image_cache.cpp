/*
 * Keeps decoded previews as files in a cache folder, each named after a key made from the folded
 * full path, the last-write time and the size of its source. scan must run first: it chooses the
 * folder and indexes every readable "*.tvcache" file by its header, and lookup, query and
 * writeAsync do nothing until it has. lookup maps a matching file read-only and hands the mapping
 * to the caller, deleting an entry whose header no longer matches the source or the color
 * settings. writeAsync copies the pixels and writes them on a detached thread through a ".part"
 * file renamed into place, then indexes it and evicts past the size limit. mutex_ guards the index
 * and counters; writesRunning_ counts writes not yet ended.
 */
#include "viewer/pipeline/image_cache.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <vector>

#include "decoder/color.h"
#include "shared/win/thread.h"

// Everything one detached write needs, owned by its thread's closure, so the caller's pixels may
// go as soon as writeAsync returns.
struct ImageCache::WriteJob {
  ImageCache* cache = nullptr;
  uint64_t key = 0;
  std::wstring cachePath;
  std::wstring sourcePath;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, rowBytes = 0;
  uint64_t byteSize = 0;
  int fullWidth = 0, fullHeight = 0;
  uint64_t sourceTime = 0, sourceSize = 0;
};

namespace {

// The current time as one 64-bit FILETIME count, the same form scan reads from each file's last
// access time.
uint64_t now_filetime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Re-checks each found name's suffix without regard to case before it is read as a cache file.
bool ends_with_ci(const std::wstring& text, const wchar_t* suffix) {
  const size_t n = wcslen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (towlower(text[text.size() - n + i]) != towlower(suffix[i])) return false;
  }
  return true;
}

// Lower-cased text from the last dot; no dot gives an empty string, and a dot only in a folder
// name, as in "c:\\a.b\\file", gives ".b\\file", which matches no rule.
std::wstring last_extension(const wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  std::wstring ext = dot ? dot : L"";
  for (auto& c : ext) c = wchar_t(towlower(c));
  return ext;
}

// WriteFile takes a DWORD count, so data goes in pieces of at most 64 MiB: 200 MiB is written as
// 64, 64, 64 and 8; a short write counts as failure.
bool write_all(HANDLE file, const uint8_t* bytes, uint64_t count) {
  while (count > 0) {
    const DWORD chunk = DWORD(count > (64u << 20) ? (64u << 20) : count);
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr) || written != chunk) return false;
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

// Numbers temporary names so writes running at once in this process never share one.
std::atomic<unsigned> g_temp_counter{0};

}  // namespace

// Both values go into the key and into the header check, so a file that is rewritten or resized
// misses the cache.
bool file_stamp(const wchar_t* path, uint64_t* time, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  *time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// A path that cannot be made full within MAX_PATH is used as given, cut to fit; either way slashes
// and case are folded before hashing.
uint64_t cache_key(const wchar_t* path, uint64_t time, uint64_t size) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) {
    wcsncpy(full, path, MAX_PATH - 1);
    full[MAX_PATH - 1] = 0;
  }
  const size_t length = wcslen(full);
  for (size_t i = 0; i < length; ++i) full[i] = full[i] == L'/' ? L'\\' : wchar_t(towlower(full[i]));
  return cache_key_normalized(full, length, time, size);
}

// Raw formats are cached whatever their size; a rule of 0 always caches, others only above their
// size, so a 6,000,000-byte JPEG is cached and a 5,000,000-byte one is not. A listed file whose
// stamp cannot be read, and any unlisted extension, is not.
bool is_cacheable(const wchar_t* path) {
  if (!path) return false;
  static const wchar_t* const kRaw[] = {L".arw", L".cr2", L".cr3", L".nef", L".nrw", L".dng", L".raf",
                                        L".orf", L".rw2", L".pef", L".srw", L".x3f", L".raw", L".gpr"};
  const std::wstring ext = last_extension(path);
  for (const wchar_t* e : kRaw) {
    if (ext == e) return true;
  }
  struct Rule {
    const wchar_t* ext;
    uint64_t above;  // cached when the size is above this
  };
  static const Rule kRules[] = {
      {L".heif", 0}, {L".heic", 0}, {L".avif", 0}, {L".ai", 0}, {L".eps", 0},
      {L".png", 5242880}, {L".jpg", 5242880}, {L".jpeg", 5242880}, {L".jfif", 5242880},
      {L".webp", 2097152},
      {L".tif", 10485760}, {L".tiff", 10485760}, {L".psd", 10485760}, {L".psb", 10485760},
  };
  for (const Rule& r : kRules) {
    if (ext != r.ext) continue;
    uint64_t time = 0, size = 0;
    if (!file_stamp(path, &time, &size)) return false;
    return r.above == 0 || size > r.above;
  }
  return false;
}

// Detached writes use this object, so it waits for them with no time limit.
ImageCache::~ImageCache() { waitForWrites(INFINITE); }

void ImageCache::setFolder(const std::wstring& folder) { folder_ = folder; }

std::wstring ImageCache::cacheFilePath(uint64_t key) const { return folder_ + L"\\" + cache_file_name(key); }

// Runs once; scanned_ is set first, so a folder that cannot be made is not tried again.
void ImageCache::scan() {
  if (scanned_) return;
  scanned_ = true;
  if (folder_.empty()) {
    wchar_t appdata[MAX_PATH];
    // Without a set folder it uses TalvoView\\cache under the application data folder; if that
    // cannot be found folder_ stays empty and every later call does nothing.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appdata))) {
      const std::wstring parent = std::wstring(appdata) + L"\\TalvoView";
      CreateDirectoryW(parent.c_str(), nullptr);
      folder_ = parent + L"\\cache";
    }
  }
  if (folder_.empty()) return;
  CreateDirectoryW(folder_.c_str(), nullptr);

  WIN32_FIND_DATAW found;
  win::UniqueFind find(FindFirstFileW((folder_ + L"\\*.tvcache").c_str(), &found));
  if (!find) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!ends_with_ci(found.cFileName, L".tvcache")) continue;
    const std::wstring path = folder_ + L"\\" + found.cFileName;
    win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) continue;
    // A file too short for a header, or with a header that does not decode, is skipped: it stays
    // on disc but is never indexed.
    uint8_t bytes[kCacheHeaderBytes];
    DWORD got = 0;
    const bool read = ReadFile(file.get(), bytes, sizeof bytes, &got, nullptr) && got == sizeof bytes;
    LARGE_INTEGER size{};
    const bool sized = GetFileSizeEx(file.get(), &size);
    file.close();
    CacheFileHeader header;
    if (!read || !sized || !decode_cache_header(bytes, got, &header)) continue;
    // The key comes from the file name, not the header; a name that does not parse gives 0 and the
    // file is skipped.
    const uint64_t key = cache_key_from_name(found.cFileName);
    if (key == 0) continue;
    CacheEntry entry;
    entry.sourceTime = header.sourceTime;
    entry.sourceSize = header.sourceSize;
    entry.cachePath = path;
    entry.fileBytes = uint64_t(size.QuadPart);
    // Seeds the entry's last access from the directory listing; lookup and writeFile later set it
    // to the current time.
    entry.lastAccess = (uint64_t(found.ftLastAccessTime.dwHighDateTime) << 32) | found.ftLastAccessTime.dwLowDateTime;
    entry.width = int(header.width);
    entry.height = int(header.height);
    index_.put(key, std::move(entry));
  } while (FindNextFileW(find.get(), &found));
}

// Caller holds mutex_. The entry leaves the index even when its file cannot be deleted.
void ImageCache::removeEntryLocked(uint64_t key) {
  if (const CacheEntry* e = index_.find(key)) {
    DeleteFileW(e->cachePath.c_str());
    index_.remove(key);
  }
}

// The stamp is read before the lock is taken. The hit owns the file, mapping and view, and its
// pixels point into the view, so they stay valid only while the hit lives.
ImageCache::Hit ImageCache::lookup(const wchar_t* path) {
  Hit hit;
  uint64_t time = 0, size = 0;
  if (!scanned_ || folder_.empty() || !file_stamp(path, &time, &size)) return hit;
  const uint64_t key = cache_key(path, time, size);
  std::lock_guard<std::mutex> lock(mutex_);
  CacheEntry* entry = index_.find(key);
  if (!entry) {
    ++misses_;
    return hit;
  }
  win::UniqueHandle file(CreateFileW(entry->cachePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  // A cache file that cannot be opened or sized gives a miss that is not counted and leaves the
  // entry in place.
  if (!file) return hit;
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file.get(), &fileSize)) return hit;
  // A file too short for its header cannot be mapped as one; it is as bad as a wrong header.
  const bool tooShort = uint64_t(fileSize.QuadPart) < kCacheHeaderBytes;
  win::UniqueHandle mapping;
  win::UniqueView view;
  if (!tooShort) {
    // Sizes of zero map the whole file.
    mapping.reset(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return hit;
    view.reset(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return hit;
  }
  const auto* bytes = static_cast<const uint8_t*>(view.get());
  CacheFileHeader header;
  // The header must fit the file size, match the source's current time and size, and carry the
  // current color configuration hash, so changing color settings turns every entry into a miss on
  // its next lookup.
  const bool match = !tooShort && decode_cache_header(bytes, kCacheHeaderBytes, &header) &&
                     cache_header_fits_file(header, uint64_t(fileSize.QuadPart)) && header.sourceTime == time &&
                     header.sourceSize == size && header.colorHash == color::config_hash();
  if (!match) {
    // Closed before the file is deleted: a file still open here could not be.
    view.reset();
    mapping.reset();
    file.reset();
    // A mismatch deletes the entry and its file and counts a miss.
    removeEntryLocked(key);
    ++misses_;
    return hit;
  }
  hit.found = true;
  hit.pixels = bytes + kCacheHeaderBytes;
  hit.width = int(header.width);
  hit.height = int(header.height);
  hit.rowBytes = int(header.rowBytes);
  hit.fullWidth = header.fullWidth;
  hit.fullHeight = header.fullHeight;
  hit.file = std::move(file);
  hit.mapping = std::move(mapping);
  hit.view = std::move(view);
  // Only the index's time is updated; eviction can then see this entry as recently used.
  entry->lastAccess = now_filetime();
  ++hits_;
  return hit;
}

// Assigning an empty hit lets its owners close the view, mapping and file.
void ImageCache::release(Hit& hit) { hit = Hit{}; }

// Reads the index alone: no cache file is opened and no hit or miss is counted.
ImageCache::Info ImageCache::query(const wchar_t* path) {
  Info info;
  uint64_t time = 0, size = 0;
  if (!scanned_ || folder_.empty() || !file_stamp(path, &time, &size)) return info;
  const uint64_t key = cache_key(path, time, size);
  std::lock_guard<std::mutex> lock(mutex_);
  if (const CacheEntry* e = index_.find(key)) {
    info.found = true;
    info.width = e->width;
    info.height = e->height;
    info.fileBytes = e->fileBytes;
    info.lastAccess = e->lastAccess;
  }
  return info;
}

// An entry at least as large in both dimensions wins: with 2048x1536 cached, a 1024x768 write
// returns at once, while a larger one first deletes the old entry and file.
void ImageCache::writeAsync(const wchar_t* path, const uint8_t* pixels, int width, int height, int stride,
                            int fullWidth, int fullHeight) {
  uint64_t time = 0, size = 0;
  if (!scanned_ || folder_.empty() || !pixels || width < 1 || height < 1 || !file_stamp(path, &time, &size)) return;
  const uint64_t key = cache_key(path, time, size);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const CacheEntry* e = index_.find(key)) {
      if (e->width >= width && e->height >= height) return;
      removeEntryLocked(key);
    }
  }
  auto job = std::make_unique<WriteJob>();
  // The copy is packed at width*4 bytes a row, whatever the source stride; a stride of zero or
  // less is read as that packed width.
  job->rowBytes = width * 4;
  job->byteSize = uint64_t(job->rowBytes) * uint64_t(height);
  try {
    // Without memory for the copy the write is dropped silently.
    job->pixels.assign(size_t(job->byteSize), 0);
  } catch (...) {
    return;  // no memory for the copy: nothing is cached this time
  }
  const uint64_t srcStride = stride > 0 ? uint64_t(stride) : uint64_t(job->rowBytes);
  for (int y = 0; y < height; ++y) {
    std::memcpy(job->pixels.data() + uint64_t(y) * job->rowBytes, pixels + uint64_t(y) * srcStride,
                size_t(job->rowBytes));
  }
  job->cache = this;
  job->key = key;
  job->cachePath = cacheFilePath(key);
  job->sourcePath = path;
  job->width = width;
  job->height = height;
  job->fullWidth = fullWidth;
  job->fullHeight = fullHeight;
  job->sourceTime = time;
  job->sourceSize = size;
  // Raised before the thread starts so waitForWrites never sees zero while a write is pending, and
  // lowered again if no thread could be started.
  writesRunning_.fetch_add(1);
  const bool started = win::start_detached([j = std::move(job)]() mutable {
    ImageCache* cache = j->cache;
    cache->writeFile(*j);
    // The job is freed before the count drops, so once waitForWrites returns true no write holds
    // pixel memory.
    j.reset();
    cache->writesRunning_.fetch_sub(1);
  });
  if (!started) writesRunning_.fetch_sub(1);
}

// Runs on the detached thread. The header records the color configuration hash of this moment,
// which lookup compares with the one current then.
void ImageCache::writeFile(WriteJob& job) {
  CacheFileHeader header;
  header.width = uint32_t(job.width);
  header.height = uint32_t(job.height);
  header.rowBytes = uint32_t(job.rowBytes);
  header.sourceTime = job.sourceTime;
  header.sourceSize = job.sourceSize;
  header.fullWidth = job.fullWidth;
  header.fullHeight = job.fullHeight;
  header.colorHash = color::config_hash();
  uint8_t bytes[kCacheHeaderBytes];
  encode_cache_header(header, bytes);

  // The name of the part written so far never matches "*.tvcache", so neither a scan nor a
  // look-up ever reads a cut file; other viewer processes share the folder, hence the process id.
  wchar_t suffix[48];
  swprintf(suffix, 48, L".%lu-%u.part", GetCurrentProcessId(), g_temp_counter.fetch_add(1));
  const std::wstring temp = job.cachePath + suffix;
  win::UniqueHandle file(
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  bool ok = write_all(file.get(), bytes, sizeof bytes) && write_all(file.get(), job.pixels.data(), job.byteSize);
  // A failed close counts as a failed write, since data may not have reached the file.
  ok = file.close() && ok;
  // The rename replaces any earlier file of the same name; on any failure the ".part" file is
  // deleted and nothing is indexed.
  if (ok) ok = MoveFileExW(temp.c_str(), job.cachePath.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) {
    DeleteFileW(temp.c_str());
    return;
  }
  {
    // Indexed only after the rename, so the index never names a file still being written. Entries
    // added by scan carry no source path, which dumpJson then prints empty.
    std::lock_guard<std::mutex> lock(mutex_);
    CacheEntry entry;
    entry.sourcePath = job.sourcePath;
    entry.sourceTime = job.sourceTime;
    entry.sourceSize = job.sourceSize;
    entry.cachePath = job.cachePath;
    entry.fileBytes = job.byteSize + kCacheHeaderBytes;
    entry.lastAccess = now_filetime();
    entry.width = job.width;
    entry.height = job.height;
    index_.put(job.key, std::move(entry));
  }
  // Each finished write may push the total past the limit, so eviction follows every one.
  evict();
}

// Removes entries in the order index_.oldest gives until the total is within the limit or nothing
// is left: with a 1 GiB limit and 1.2 GiB held, entries go until at most 1 GiB remains.
void ImageCache::evict() {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t key = 0;
  while (index_.total() > limit_ && index_.oldest(&key)) removeEntryLocked(key);
}

// Deletes only indexed files; files the index never held stay on disc. The hit and miss counts are
// kept.
void ImageCache::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& kv : index_.entries()) DeleteFileW(kv.second.cachePath.c_str());
  index_.clear();
}

void ImageCache::stats(uint64_t* totalBytes, int* entryCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (totalBytes) *totalBytes = index_.total();
  if (entryCount) *entryCount = int(index_.count());
}

void ImageCache::setMaxSize(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  limit_ = bytes;
}

uint64_t ImageCache::maxSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return limit_;
}

uint32_t ImageCache::hitCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return hits_;
}

uint32_t ImageCache::missCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return misses_;
}

// Polls every millisecond; INFINITE waits with no limit, and a timeout returns false while writes
// still run.
bool ImageCache::waitForWrites(unsigned timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  while (writesRunning_.load() > 0) {
    if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs) return false;
    Sleep(1);
  }
  return true;
}

// The lock is held for the whole dump so the count and entries agree; left puts a comma after
// every entry but the last.
void ImageCache::dumpJson(const wchar_t* filePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  FILE* f = _wfopen(filePath, L"wb");
  if (!f) return;
  std::fprintf(f, "{\n  \"maxSize\": %llu,\n  \"totalSize\": %llu,\n  \"entryCount\": %d,\n",
               static_cast<unsigned long long>(limit_), static_cast<unsigned long long>(index_.total()),
               int(index_.count()));
  std::fprintf(f, "  \"hitCount\": %d,\n  \"missCount\": %d,\n  \"entries\": [\n", int(hits_), int(misses_));
  size_t left = index_.count();
  for (const auto& kv : index_.entries()) {
    const CacheEntry& e = kv.second;
    std::fprintf(f,
                 "    {\"hash\": \"%016llx\", \"srcPath\": \"%s\", \"width\": %d, \"height\": %d, "
                 "\"cacheSize\": %llu, \"lastAccess\": %llu}%s\n",
                 static_cast<unsigned long long>(kv.first), cache_json_path(e.sourcePath).c_str(), e.width, e.height,
                 static_cast<unsigned long long>(e.fileBytes), static_cast<unsigned long long>(e.lastAccess),
                 --left > 0 ? "," : "");
  }
  std::fputs("  ]\n}\n", f);
  std::fclose(f);
}

// Allocated and never freed, so detached writes still running at exit never touch a destroyed
// cache.
ImageCache& image_cache() {
  static ImageCache* cache = new ImageCache;
  return *cache;
}

// scan acts only on its first call, so later calls only change the limit.
void image_cache_prepare(uint64_t max_bytes) {
  image_cache().scan();
  image_cache().setMaxSize(max_bytes);
}
