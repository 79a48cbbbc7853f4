/*
 * Converts large PSD or PSB files to cached tiled TIFFs on a worker thread and hands the result
 * back to the UI thread. schedule_convert cancels the previous conversion, records the new
 * generation under the shared mutex and starts psd_convert_thread. That thread converts through
 * psd_convert_to_tiff, publishes its result only while its generation is still current, and posts
 * a message. The UI thread then takes the result once through psd_take_result.
 */
#include "viewer/pipeline/psd_tile_cache.h"

#include <shlobj.h>

#include <vips/vips8>

#include <atomic>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <mutex>

#include "decoder/talvo_decoder.h"
#include "shared/win/thread.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/image_cache_format.h"
#include "viewer/pipeline/load_messages.h"

namespace {

// The field cancel is an int so that its address can go to the decoder as the const int* it reads.
struct ConvertTicket {
  int cancel = 0;
  bool cancelled() const { return __atomic_load_n(&cancel, __ATOMIC_SEQ_CST) != 0; }
  void set() { __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST); }
};

// A generation of 0 means that no conversion is current. The field ready stays set until
// psd_take_result hands the result out.
struct PsdConversion {
  win::Thread thread;  // let go when the conversion is left, so not a std::thread
  std::shared_ptr<ConvertTicket> ticket;  // the current conversion's; UI thread
  std::mutex mutex;                       // guards everything below
  uint32_t generation = 0;
  bool ready = false;
  uint32_t resultGeneration = 0;
  std::wstring resultTiff;
  bool resultOk = false;
  std::wstring dirOverride;
};

// Never destroyed: a let-go conversion may still finish after the viewer's statics are gone.
PsdConversion& g_psd = *new PsdConversion;

// The first call measures the length, which includes the terminator that the resize drops. Text
// that cannot be converted gives an empty string.
std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

// The ticket is read without the lock, and a generation changed by psd_cancel or a newer
// schedule_convert also counts as cancelled.
bool is_cancelled(const ConvertTicket& ticket, uint32_t generation) {
  if (ticket.cancelled()) return true;
  std::lock_guard<std::mutex> lock(g_psd.mutex);
  return g_psd.generation != generation;
}

void psd_convert_thread(std::wstring path, HWND window, uint32_t generation, std::shared_ptr<ConvertTicket> ticket) {
  std::wstring tiff = psd_tile_cache_name(path.c_str());
  bool ok = false;
  // An empty cache name leaves ok false and skips the conversion.
  if (!tiff.empty()) ok = psd_convert_to_tiff(path.c_str(), tiff.c_str(), &ticket->cancel);
  if (ok && is_cancelled(*ticket, generation)) ok = false;
  // A superseded conversion keeps a file it completed: it is the PSD's, fresh and whole, and a
  // newer conversion of the same PSD may already have replaced it, so it is not this one's to
  // delete. Only a failed conversion's partial file is gone already (psd_convert_to_tiff).
  if (!ok) tiff.clear();
  bool current = false;
  {
    std::lock_guard<std::mutex> lock(g_psd.mutex);
    // Only the current conversion writes the result, so a superseded one cannot overwrite a newer
    // result, and a thread started with generation 0 never publishes.
    if (g_psd.generation == generation && generation != 0) {
      current = true;
      g_psd.ready = true;
      g_psd.resultGeneration = generation;
      g_psd.resultTiff = tiff;
      g_psd.resultOk = ok;
    }
  }
  if (!window) return;
  // A superseded conversion posts WM_LOAD_END rather than WM_PSD_CONVERTED, because it published
  // nothing to take.
  PostMessageW(window, current ? WM_PSD_CONVERTED : WM_LOAD_END, WPARAM(generation), 0);
}

}  // namespace

bool is_large_psd(const wchar_t* path) {
  if (!path) return false;
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return false;
  std::wstring ext = dot + 1;
  for (auto& c : ext) c = wchar_t(towlower(c));
  if (ext != L"psd" && ext != L"psb") return false;
  int w = 0, h = 0;
  // The extension is compared in lower case, and only a side above 16384 counts as large.
  if (!tv_probe(path, &w, &h) || w < 1 || h < 1) return false;
  return w > 16384 || h > 16384;
}

void psd_set_cache_dir(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_psd.mutex);
  g_psd.dirOverride = folder;
}

std::wstring psd_cache_dir() {
  {
    std::lock_guard<std::mutex> lock(g_psd.mutex);
    if (!g_psd.dirOverride.empty()) return g_psd.dirOverride;
  }
  wchar_t local[MAX_PATH];
  // Each folder level is created in turn, and the failure to create one that already exists is
  // ignored.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local))) return {};
  std::wstring dir = std::wstring(local) + L"\\TalvoView";
  CreateDirectoryW(dir.c_str(), nullptr);
  dir += L"\\cache";
  CreateDirectoryW(dir.c_str(), nullptr);
  dir += L"\\psd_tif";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir + L"\\";
}

std::wstring psd_tile_cache_name(const wchar_t* path) {
  const std::wstring dir = psd_cache_dir();
  if (dir.empty()) return {};
  return dir + psd_tile_file_name(path);
}

bool psd_cache_fresh(const wchar_t* source, const wchar_t* tiff) {
  WIN32_FILE_ATTRIBUTE_DATA s, t;
  if (!GetFileAttributesExW(source, GetFileExInfoStandard, &s) || !GetFileAttributesExW(tiff, GetFileExInfoStandard, &t))
    return false;
  // An equal time counts as fresh, and either file missing makes the cache stale.
  return CompareFileTime(&t.ftLastWriteTime, &s.ftLastWriteTime) >= 0;
}

std::wstring psd_cached_tiff(const wchar_t* path) {
  const std::wstring tiff = psd_tile_cache_name(path);
  if (tiff.empty() || GetFileAttributesW(tiff.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  return psd_cache_fresh(path, tiff.c_str()) ? tiff : std::wstring();
}

void psd_discard_cached_tiff(const wchar_t* path) {
  const std::wstring tiff = psd_tile_cache_name(path);
  if (!tiff.empty()) DeleteFileW(tiff.c_str());
}

// The ticket stops the decode and generation 0 silences the result. The thread is then detached,
// not joined, so the UI thread never waits for it.
void psd_cancel() {
  if (g_psd.ticket) g_psd.ticket->set();
  {
    std::lock_guard<std::mutex> lock(g_psd.mutex);
    g_psd.generation = 0;
  }
  if (g_psd.thread.joinable()) g_psd.thread.detach();
}

bool psd_tile_cache::schedule_convert(const wchar_t* path, HWND window, uint32_t generation) {
  psd_cancel();
  g_psd.ticket = std::make_shared<ConvertTicket>();
  {
    std::lock_guard<std::mutex> lock(g_psd.mutex);
    g_psd.generation = generation;
  }
  // The thread gets its own copies of the path and the ticket, so a later call that replaces
  // g_psd.ticket does not touch it.
  g_psd.thread = win::Thread([p = std::wstring(path ? path : L""), window, generation, ticket = g_psd.ticket] {
    psd_convert_thread(p, window, generation, ticket);
  });
  // With no thread, generation returns to 0 and psd_current_generation reports no conversion.
  if (g_psd.thread.joinable()) return true;
  std::lock_guard<std::mutex> lock(g_psd.mutex);
  g_psd.generation = 0;
  return false;
}

bool psd_take_result(uint32_t* generation, std::wstring* tiff, bool* success) {
  std::lock_guard<std::mutex> lock(g_psd.mutex);
  if (!g_psd.ready) return false;
  *generation = g_psd.resultGeneration;
  *tiff = g_psd.resultTiff;
  *success = g_psd.resultOk;
  g_psd.ready = false;
  g_psd.resultTiff.clear();
  return true;
}

uint32_t psd_current_generation() {
  std::lock_guard<std::mutex> lock(g_psd.mutex);
  return g_psd.generation;
}

bool vips_ensure_init() {
  static std::atomic<bool> done{false};
  static std::mutex mutex;
  if (done.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(mutex);
  if (done.load(std::memory_order_relaxed)) return true;
  // VIPS_INIT checks the library's interface version against the one built for; libvips starts
  // once per process, so when the viewer's start-up or talvo-decoder already started it this
  // only confirms it.
  if (VIPS_INIT("TalvoView") != 0) return false;
  // Set only after a successful start, so a failed start is tried again on the next call.
  done.store(true, std::memory_order_release);
  return true;
}

void swap_red_blue(uint8_t* pixels, int width, int height) {
  if (!pixels || width < 1 || height < 1) return;
  const uint64_t count = uint64_t(width) * uint64_t(height);
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t* p = pixels + i * 4;
    const uint8_t b = p[0];
    p[0] = p[2];
    p[2] = b;
  }
}

bool psd_convert_to_tiff(const wchar_t* source, const wchar_t* tiff, const int* cancel) {
  auto cancelled = [&] { return cancel && __atomic_load_n(cancel, __ATOMIC_SEQ_CST) != 0; };
  if (!vips_ensure_init()) {
    memlog_write("psd_tile_cache: vips init FAILED");
    return false;
  }
  DecodeResult result;
  tv_decode_result_init(&result);
  if (!tv_decode_psd(source, &result, cancel) || !result.pixels || result.width < 1 || result.height < 1) {
    memlog_write("psd_tile_cache: tv_decode_psd FAILED");
    tv_decode_result_free(&result);
    return false;
  }
  if (cancelled()) {
    tv_decode_result_free(&result);
    return false;
  }
  memlog_write("psd_tile_cache: PSD decoded, writing TIFF...");
  swap_red_blue(static_cast<uint8_t*>(result.pixels), result.width, result.height);

  wchar_t suffix[48];
  static std::atomic<unsigned> counter{0};
  // The process id and a per-process counter keep concurrent conversions from writing the same
  // temporary file.
  swprintf(suffix, 48, L".%lu-%u.part", GetCurrentProcessId(), counter.fetch_add(1));
  const std::wstring temp = std::wstring(tiff) + suffix;
  bool written = false;
  // The image wraps the decoded pixels without owning them, so the result is freed only after
  // g_object_unref.
  VipsImage* image = vips_image_new_from_memory(result.pixels, size_t(uint64_t(result.width) * result.height * 4),
                                                result.width, result.height, 4, VIPS_FORMAT_UCHAR);
  if (image) {
    const std::string name = utf8(temp);
    if (vips_tiffsave(image, name.c_str(), "tile", TRUE, "pyramid", TRUE, "tile_width", 512, "tile_height", 512,
                      "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, "bigtiff", TRUE, nullptr) == 0) {
      written = true;
      memlog_write("psd_tile_cache: TIFF written OK");
    }
    g_object_unref(image);
  }
  if (!written) {
    // The libvips error text is logged, cut to 255 characters, then cleared so that a later
    // failure does not repeat it.
    const char* message = vips_error_buffer();
    char line[300];
    if (message && *message) {
      std::snprintf(line, sizeof line, "psd_tile_cache: tiffsave FAILED: %.255s", message);
      memlog_write(line);
    } else {
      memlog_write("psd_tile_cache: tiffsave FAILED (unknown)");
    }
    vips_error_clear();
  }
  tv_decode_result_free(&result);
  // The rename happens only for a complete, uncancelled write and replaces any older cache file.
  // Every other case deletes the temporary file.
  if (written && !cancelled()) written = MoveFileExW(temp.c_str(), tiff, MOVEFILE_REPLACE_EXISTING) != 0;
  else written = false;
  if (!written) DeleteFileW(temp.c_str());
  return written;
}
