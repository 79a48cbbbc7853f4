#include "viewer/app/shell/print_wallpaper.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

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

// Set while a print runs, on the UI thread or on a thread of its own.
std::atomic<bool> g_printing{false};

// The wallpaper requests (UI thread). `latest` numbers them; a conversion thread compares its own
// number with g_latest_wallpaper to stop early once a newer request came.
struct WallpaperRequests {
  uint32_t latest = 0;
  bool converting = false;  // a conversion thread runs
  bool waiting = false;     // a request waits for that thread
  WholePictureSource waitingSource;
};
WallpaperRequests g_wallpaper;
std::atomic<uint32_t> g_latest_wallpaper{0};

int view_rotation() { return g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0; }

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

// Where request n's BMP is written before it is put in place; one file per request, so a
// conversion thread and a conversion on the UI thread never write the same file.
std::wstring wallpaper_side_path(const std::wstring& bmp, uint32_t request) {
  return bmp + L"." + std::to_wstring(request) + L".new";
}

// The written side file becomes the wallpaper BMP and the wallpaper. UI thread.
bool install_wallpaper_bmp(const std::wstring& side, const std::wstring& bmp) {
  if (!MoveFileExW(side.c_str(), bmp.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(side.c_str());
    return false;
  }
  return apply_wallpaper(bmp.c_str());
}

// Runs `finish` on a thread of its own, in an apartment of its own for the imaging component and
// the shell. False when no thread could be had.
template <class Finish>
bool run_aside(Finish finish) {
  try {
    std::thread([finish] {
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      finish();
      if (SUCCEEDED(com)) CoUninitialize();
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

// Starts the conversion thread of request n: it reads the whole picture and writes its BMP aside,
// unless a newer request came first, and posts WM_WALLPAPER_DONE.
bool start_wallpaper_thread(const WholePictureSource& source, uint32_t request) {
  const HWND window = g_main.hwnd;
  const bool started = run_aside([source, request, window] {
    auto current = [request] { return g_latest_wallpaper.load() == request; };
    bool written = false;
    if (current()) {
      PictureBlock picture = read_whole_picture(source);
      const std::wstring bmp = wallpaper_bmp_path();
      if (picture && current() && !bmp.empty()) {
        written = write_bmp(wallpaper_side_path(bmp, request).c_str(), picture.pixels(), picture.width(),
                            picture.height(), source.rotation);
      }
    }
    memlog_write(written ? "set_wallpaper: whole picture written" : "set_wallpaper: whole picture not written");
    PostMessageW(window, WM_WALLPAPER_DONE, written ? 1 : 0, LPARAM(request));
  });
  g_wallpaper.converting = started;
  return started;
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
  if (FAILED(frame->WritePixels(UINT(raster.height), UINT(raster.row_bytes), UINT(raster.bytes.size()),
                                const_cast<BYTE*>(raster.bytes.data()))) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    return false;
  }
  return true;
}

bool print_image() {
  if (!g_main.image_view || !g_main.window) return false;
  if (g_printing.exchange(true)) {
    memlog_write("print_image: already printing");
    return false;
  }
  const HWND owner = ui_window_hwnd(g_main.window);
  WholePictureSource source;
  if (whole_picture_from_file(&source)) {
    const bool started = !source.tooLarge() && run_aside([source, owner] {
      Raster page;
      use_whole_picture(source, [&](const uint8_t* pixels, int width, int height) {
        page = flatten_on_white(pixels, width, height, source.rotation);
      });
      const bool printed = print_page(page, owner);
      memlog_write(printed ? "print_image: whole picture printed" : "print_image: whole picture not printed");
      g_printing.store(false);
    });
    if (!started) g_printing.store(false);
    return started;
  }
  Raster page;
  {
    // Only the page is held while it is encoded.
    const PictureBlock picture = shown_bitmap_pixels();
    if (picture) page = flatten_on_white(picture.pixels(), picture.width(), picture.height(), view_rotation());
  }
  const bool printed = print_page(page, owner);
  g_printing.store(false);
  return printed;
}

std::wstring wallpaper_bmp_path() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::wstring();
  std::wstring path = std::wstring(folder) + L"\\TalvoView";
  CreateDirectoryW(path.c_str(), nullptr);
  return path + L"\\wallpaper.bmp";
}

bool write_bmp(const wchar_t* path, const uint8_t* bgra, int width, int height, int rotation) {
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
  win::UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  auto put = [&](const uint8_t* bytes, size_t size) {
    DWORD written = 0;
    return WriteFile(file.get(), bytes, DWORD(size), &written, nullptr) && written == size;
  };
  bool ok = put(header, sizeof header);
  for (int first = 0; ok && first < rows; first += band) {
    const int count = std::min(band, rows - first);
    bmp_rows(bgra, width, height, rotation, first, count, buffer.data());
    ok = put(buffer.data(), row_bytes * size_t(count));
  }
  ok = file.close() && ok;
  if (!ok) DeleteFileW(path);
  return ok;
}

WallpaperAnswer set_wallpaper() {
  // Every request, whatever becomes of it, outdates the ones before it.
  const uint32_t request = ++g_wallpaper.latest;
  g_latest_wallpaper.store(request);
  g_wallpaper.waiting = false;
  wchar_t path[FileList::kDirUnits];
  if (!g_file_list.currentPath(path, FileList::kDirUnits)) return WallpaperAnswer::Failed;
  const int rotation = view_rotation();
  if (wallpaper_takes_file_as_is(path, rotation)) {
    return apply_wallpaper(path) ? WallpaperAnswer::Set : WallpaperAnswer::Failed;
  }
  WholePictureSource source;
  if (!whole_picture_from_file(&source)) {
    PictureBlock picture = shown_bitmap_pixels();
    const std::wstring bmp = wallpaper_bmp_path();
    if (!picture || bmp.empty()) return WallpaperAnswer::Failed;
    const std::wstring side = wallpaper_side_path(bmp, request);
    if (!write_bmp(side.c_str(), picture.pixels(), picture.width(), picture.height(), rotation)) {
      return WallpaperAnswer::Failed;
    }
    picture.reset();
    return install_wallpaper_bmp(side, bmp) ? WallpaperAnswer::Set : WallpaperAnswer::Failed;
  }
  if (source.tooLarge()) return WallpaperAnswer::Failed;
  if (g_wallpaper.converting) {
    g_wallpaper.waiting = true;
    g_wallpaper.waitingSource = source;
    return WallpaperAnswer::Pending;
  }
  return start_wallpaper_thread(source, request) ? WallpaperAnswer::Pending : WallpaperAnswer::Failed;
}

void show_wallpaper_answer(bool set) {
  if (!g_main.window) return;
  ui_toast_ex(g_main.window, tr(set ? "wallpaper_set_ok" : "wallpaper_set_failed"), 2000, 0, set ? 1 : 2);
}

void on_wallpaper_done(bool written, uint32_t request) {
  g_wallpaper.converting = false;
  const std::wstring bmp = wallpaper_bmp_path();
  const std::wstring side = bmp.empty() ? std::wstring() : wallpaper_side_path(bmp, request);
  if (request == g_wallpaper.latest) {
    show_wallpaper_answer(written && !bmp.empty() && install_wallpaper_bmp(side, bmp));
  } else {
    memlog_write("set_wallpaper: a newer request came; this picture is dropped");
    if (!side.empty()) DeleteFileW(side.c_str());
  }
  if (g_wallpaper.waiting) {
    g_wallpaper.waiting = false;
    if (!start_wallpaper_thread(g_wallpaper.waitingSource, g_wallpaper.latest)) show_wallpaper_answer(false);
  }
}
