#include "viewer/app/shell/print_wallpaper.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/win/thread.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/shell/whole_picture.h"
#include "viewer/app/text/language_table.h"

using Microsoft::WRL::ComPtr;

namespace {

// Set while a print runs; its thread clears it.
std::atomic<bool> g_printing{false};

int view_rotation() { return g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0; }

// The shown picture a print or wallpaper thread works on: where to read it whole, or, for a
// picture only the view's bitmap holds, that bitmap read back already. Move-only.
struct ShownPicture {
  WholePictureSource source;
  bool fromSource = false;
  PictureBlock bitmap;
  int rotation = 0;
  // When set (coverWidth above 0), a picture too large to read whole is read reduced to cover
  // this size, unturned.
  int coverWidth = 0;
  int coverHeight = 0;

  // Any thread: hands the unturned pixels to `use`; false when they cannot be had.
  bool use(const std::function<void(const uint8_t*, int, int)>& fn) const {
    if (bitmap) {
      fn(bitmap.pixels(), bitmap.width(), bitmap.height());
      return true;
    }
    if (!fromSource) return false;
    return coverWidth > 0 ? use_picture_covering(source, coverWidth, coverHeight, fn) : use_whole_picture(source, fn);
  }
};

// UI thread: the shown picture; false when nothing is shown, or when it is too large to read whole
// and `reducible` is not set.
bool take_shown_picture(ShownPicture* picture, bool reducible = false) {
  if (whole_picture_source(&picture->source)) {
    picture->fromSource = true;
    picture->rotation = picture->source.rotation;
    if (!picture->source.tooLarge()) return true;
    // Read reduced from its file: a hold would only keep the held copy (a temporary file of the
    // picture's full size, for one decoded to disc) alive after the picture is left.
    picture->source.held.reset();
    return reducible;
  }
  picture->bitmap = shown_bitmap_pixels();
  picture->rotation = view_rotation();
  return bool(picture->bitmap);
}

// The desktop, all monitors together, as the picture lies before its turn: a wallpaper needs no
// more pixels than cover it.
void cover_desktop(ShownPicture* picture) {
  int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (w < 1 || h < 1) w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (picture->rotation == 90 || picture->rotation == 270) std::swap(w, h);
  picture->coverWidth = std::max(w, 1);
  picture->coverHeight = std::max(h, 1);
}

// Runs `finish` on a thread of its own, below normal priority so that the next image's decode
// goes first, in an apartment of its own for the imaging component and the shell. False when no
// thread could be had.
template <class Finish>
bool run_aside(Finish finish) {
  return win::start_detached([finish = std::move(finish)]() mutable {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    finish();
    if (SUCCEEDED(com)) CoUninitialize();
  });
}

bool apply_wallpaper(const wchar_t* path) {
  return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(path),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != 0;
}

// "<temp>TalvoView_print_<n>.png" with n the milliseconds since boot, or the next number whose
// file does not exist yet: the file is made here, empty, so that no other print takes the name
// while this one is written and printed. Empty when none can be made.
std::wstring new_print_path() {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return {};
  const DWORD tick = GetTickCount();
  for (DWORD i = 0; i < 1000; ++i) {
    wchar_t path[MAX_PATH];
    const int len = _snwprintf(path, MAX_PATH, L"%lsTalvoView_print_%lu.png", folder, (unsigned long)(tick + i));
    if (len < 0 || len >= MAX_PATH) return {};
    win::UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return path;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// The page (the picture flattened and turned), written as a PNG and handed to the shell's "print"
// verb. Any thread with COM.
bool print_page(const Raster& page, HWND owner) {
  if (page.bytes.empty()) return false;
  const std::wstring path = new_print_path();
  if (path.empty()) return false;
  if (!write_print_png(path.c_str(), page)) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"print";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != 0;
}

// The wallpaper's side files and the viewer's end meet here: a conversion thread writes its side
// file only while the viewer runs, and the viewer's end waits for a write under way to stop and
// take its file away, so none outlives the viewer.
struct SideFileWrites {
  std::mutex mutex;
  std::condition_variable idle;
  bool ending = false;
  int writing = 0;
  std::atomic<bool> abandon{false};  // read between the bands of a write
};
SideFileWrites& side_writes() {
  static SideFileWrites* writes = new SideFileWrites;  // threads may still use it at exit
  return *writes;
}

bool begin_side_write() {
  SideFileWrites& w = side_writes();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.ending) return false;
  ++w.writing;
  return true;
}

void end_side_write() {
  SideFileWrites& w = side_writes();
  std::lock_guard<std::mutex> lock(w.mutex);
  --w.writing;
  w.idle.notify_all();
}

// Where request n's BMP is written before it is put in place.
std::wstring wallpaper_side_path(const std::wstring& bmp, uint32_t request) {
  return wallpaper_side_name(bmp, GetCurrentProcessId(), request);
}

bool process_runs(uint32_t id) {
  win::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  DWORD code = 0;
  return process && GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

// Deletes the side files beside `bmp` that nobody will put in place: this viewer's (`own`, all of
// them, or none) and those of viewers that no longer run. One being written is open without
// sharing and stays.
void remove_side_files(const std::wstring& bmp, bool own) {
  const size_t slash = bmp.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;
  const std::wstring folder = bmp.substr(0, slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((bmp + L".*.new").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  const uint32_t self = GetCurrentProcessId();
  do {
    uint32_t writer = 0;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !wallpaper_side_file_process(found.cFileName, &writer))
      continue;
    const bool ours = writer == self;
    if ((ours && own) || (!ours && (writer == 0 || !process_runs(writer)))) {
      DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// The system is told of one wallpaper at a time, and only of the latest request's: the threads
// of the requests meet here, so an older picture never lands after a newer one. It may take the
// system seconds to read a large file, so only these threads wait here, never the UI thread.
std::mutex& apply_mutex() {
  static std::mutex* mutex = new std::mutex;  // threads may still use it at exit
  return *mutex;
}
std::atomic<uint32_t> g_latest_wallpaper{0};
std::atomic<void (*)()> g_apply_hook{nullptr};

// Request n's file becomes the wallpaper, when n is still the latest request. `side`, when given,
// is first put in the place of `path` (the BMP), or deleted when n is no longer the latest.
bool apply_latest(uint32_t request, const std::wstring& path, const std::wstring& side = std::wstring()) {
  if (void (*hook)() = g_apply_hook.load()) hook();
  std::lock_guard<std::mutex> lock(apply_mutex());
  if (g_latest_wallpaper.load() != request) {
    if (!side.empty()) DeleteFileW(side.c_str());
    return false;
  }
  if (!side.empty() && !MoveFileExW(side.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(side.c_str());
    return false;
  }
  return apply_wallpaper(path.c_str());
}

// The wallpaper requests (UI thread). `latest` numbers them; the threads compare their own number
// with g_latest_wallpaper to stop early once a newer request came.
struct WallpaperRequests {
  uint32_t latest = 0;
  uint32_t converting = 0;  // the request whose conversion thread runs, 0 for none
  std::unique_ptr<ShownPicture> waiting;  // a request that waits for that thread
};
WallpaperRequests g_wallpaper;

// Starts the conversion thread of request n: it reads the whole picture, writes its BMP aside and
// puts it in place, unless a newer request came first or the viewer ends, and posts
// WM_WALLPAPER_DONE.
bool start_wallpaper_thread(std::unique_ptr<ShownPicture> picture, uint32_t request) {
  const HWND window = g_main.hwnd;
  const bool started = run_aside([picture = std::move(picture), request, window]() mutable {
    auto current = [request] { return g_latest_wallpaper.load() == request; };
    const std::wstring bmp = wallpaper_bmp_path();
    bool written = false;
    std::wstring side;
    if (current() && !bmp.empty()) {
      side = wallpaper_side_path(bmp, request);
      picture->use([&](const uint8_t* pixels, int width, int height) {
        if (!current() || !begin_side_write()) return;
        written = write_bmp(side.c_str(), pixels, width, height, picture->rotation, &side_writes().abandon);
        end_side_write();
      });
    }
    picture.reset();  // the picture goes before the answer
    memlog_write(written ? "set_wallpaper: whole picture written" : "set_wallpaper: whole picture not written");
    const bool set = written && apply_latest(request, bmp, side);
    PostMessageW(window, WM_WALLPAPER_DONE, set ? 1 : 0, LPARAM(request));
  });
  g_wallpaper.converting = started ? request : 0;
  return started;
}

// A file taken as it is: the system reads it itself, on a thread of the request's own.
bool start_file_wallpaper(const std::wstring& path, uint32_t request) {
  const HWND window = g_main.hwnd;
  return run_aside([path, request, window] {
    const bool set = apply_latest(request, path);
    PostMessageW(window, WM_WALLPAPER_DONE, set ? 1 : 0, LPARAM(request));
  });
}

}  // namespace

bool write_print_png(const wchar_t* path, const Raster& raster) {
  if (!path || raster.channels != 3 || raster.width < 1 || raster.height < 1) return false;
  if (raster.bytes.size() > 0xFFFFFFFFu) return false;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
    return false;
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path, GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(UINT(raster.width), UINT(raster.height)))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR) return false;
  // In bands, giving way between them to a load that decodes the next image: the encoding of a
  // big picture takes seconds, and the user may have moved on meanwhile.
  const int band = 256;
  for (int first = 0; first < raster.height; first += band) {
    const int rows = std::min(band, raster.height - first);
    BYTE* at = const_cast<BYTE*>(raster.bytes.data()) + size_t(first) * raster.row_bytes;
    if (FAILED(frame->WritePixels(UINT(rows), UINT(raster.row_bytes), UINT(size_t(rows) * raster.row_bytes), at))) return false;
    yield_to_loads();
  }
  return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

bool print_image_running() { return g_printing.load(); }

bool print_image() {
  if (!g_main.image_view || !g_main.window) return false;
  if (g_printing.exchange(true)) {
    memlog_write("print_image: already printing");
    return false;
  }
  const HWND owner = ui_window_hwnd(g_main.window);
  auto picture = std::make_unique<ShownPicture>();
  const bool started = take_shown_picture(picture.get()) && run_aside([picture = std::move(picture), owner] {
    Raster page;
    picture->use([&](const uint8_t* pixels, int width, int height) {
      page = flatten_on_white(pixels, width, height, picture->rotation, [] { yield_to_loads(); });
    });
    const bool printed = print_page(page, owner);
    memlog_write(printed ? "print_image: whole picture printed" : "print_image: whole picture not printed");
    g_printing.store(false);
  });
  if (!started) g_printing.store(false);
  return started;
}

std::wstring wallpaper_bmp_path() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::wstring();
  std::wstring path = std::wstring(folder) + L"\\TalvoView";
  CreateDirectoryW(path.c_str(), nullptr);
  return path + L"\\wallpaper.bmp";
}

bool write_bmp(const wchar_t* path, const uint8_t* bgra, int width, int height, int rotation,
               const std::atomic<bool>* abandon) {
  uint8_t header[54];
  if (!path || !*path || !bgra || !bmp_header(width, height, rotation, header)) return false;
  const bool swap = rotation == 90 || rotation == 270;
  const int rows = swap ? width : height;
  const size_t row_bytes = bgr_row_bytes(swap ? height : width);
  // A band of about 4 MiB at a time: the picture is never held twice.
  const int band = int(std::max<size_t>(1, std::min<size_t>(size_t(rows), (size_t(4) << 20) / row_bytes)));
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(row_bytes * size_t(band));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (abandon && abandon->load()) return false;
  win::UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  auto put = [&](const uint8_t* bytes, size_t size) {
    DWORD written = 0;
    return WriteFile(file.get(), bytes, DWORD(size), &written, nullptr) && written == size;
  };
  bool ok = put(header, sizeof header);
  for (int first = 0; ok && first < rows; first += band) {
    if (abandon && abandon->load()) ok = false;
    const int count = std::min(band, rows - first);
    bmp_rows(bgra, width, height, rotation, first, count, buffer.data());
    ok = ok && put(buffer.data(), row_bytes * size_t(count));
    yield_to_loads();
  }
  ok = file.close() && ok;
  if (!ok) DeleteFileW(path);
  return ok;
}

WallpaperAnswer set_wallpaper() {
  // Every request, whatever becomes of it, outdates the ones before it.
  const uint32_t request = ++g_wallpaper.latest;
  g_latest_wallpaper.store(request);
  g_wallpaper.waiting.reset();
  std::wstring path;
  if (!shown_file_path(&path)) return WallpaperAnswer::Failed;
  const int rotation = view_rotation();
  if (wallpaper_takes_file_as_is(path, rotation)) {
    return start_file_wallpaper(path, request) ? WallpaperAnswer::Pending : WallpaperAnswer::Failed;
  }
  const std::wstring bmp = wallpaper_bmp_path();
  if (bmp.empty()) return WallpaperAnswer::Failed;
  // What earlier requests or a viewer that ended without its cleanup left behind.
  remove_side_files(bmp, g_wallpaper.converting == 0);
  auto picture = std::make_unique<ShownPicture>();
  if (!take_shown_picture(picture.get(), true)) return WallpaperAnswer::Failed;
  cover_desktop(picture.get());
  if (g_wallpaper.converting != 0) {
    g_wallpaper.waiting = std::move(picture);
    return WallpaperAnswer::Pending;
  }
  return start_wallpaper_thread(std::move(picture), request) ? WallpaperAnswer::Pending : WallpaperAnswer::Failed;
}

void show_wallpaper_answer(bool set) {
  if (!g_main.window) return;
  ui_toast_ex(g_main.window, tr(set ? "wallpaper_set_ok" : "wallpaper_set_failed"), 2000, 0, set ? 1 : 2);
}

void on_wallpaper_done(bool set, uint32_t request) {
  if (request == g_wallpaper.converting) g_wallpaper.converting = 0;
  if (request == g_wallpaper.latest) {
    show_wallpaper_answer(set);
  } else {
    memlog_write("set_wallpaper: a newer request came; this picture is dropped");
  }
  if (g_wallpaper.waiting && g_wallpaper.converting == 0) {
    if (!start_wallpaper_thread(std::move(g_wallpaper.waiting), g_wallpaper.latest)) show_wallpaper_answer(false);
  }
}

void end_wallpaper_writes(unsigned timeoutMs) {
  SideFileWrites& w = side_writes();
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.ending = true;
    w.abandon.store(true);
    w.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&w] { return w.writing == 0; });
  }
  const std::wstring bmp = wallpaper_bmp_path();
  if (!bmp.empty()) remove_side_files(bmp, true);
}

void resume_wallpaper_writes() {
  SideFileWrites& w = side_writes();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.ending = false;
  w.abandon.store(false);
}

void set_wallpaper_apply_hook(void (*hook)()) { g_apply_hook.store(hook); }
