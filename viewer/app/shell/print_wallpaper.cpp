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

std::atomic<bool> g_wallpaper_running{false};

int view_rotation() { return g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0; }

bool apply_wallpaper(const wchar_t* path) {
  return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(path),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != 0;
}

// Flattened, turned, written as a PNG and handed to the shell's "print" verb. Any thread with COM.
bool print_picture(PictureBlock picture, int rotation, HWND owner) {
  if (!picture) return false;
  Raster turned;
  {
    // The picture and the flat raster go before the turned one is encoded: at most two at once.
    Raster flat = flatten_on_white(picture.pixels(), picture.width(), picture.height());
    picture.reset();
    if (flat.bytes.empty()) return false;
    turned = turn_raster(flat, rotation);
  }
  if (turned.bytes.empty()) return false;
  wchar_t folder[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t path[MAX_PATH];
  if (_snwprintf(path, MAX_PATH, L"%lsTalvoView_print_%lu.png", folder, GetTickCount()) < 0) return false;
  path[MAX_PATH - 1] = L'\0';
  if (!write_print_png(path, turned)) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"print";
  info.lpFile = path;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != 0;
}

// Turned, written as the wallpaper BMP and made the wallpaper. Any thread.
bool wallpaper_from_picture(PictureBlock picture, int rotation) {
  if (!picture) return false;
  Raster turned = turn_raster(bgra_raster(picture.pixels(), picture.width(), picture.height()), rotation);
  picture.reset();
  if (turned.bytes.empty()) return false;
  const std::wstring bmp = wallpaper_bmp_path();
  if (bmp.empty() || !write_wallpaper_bmp(bmp.c_str(), turned)) return false;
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
  const HWND owner = ui_window_hwnd(g_main.window);
  WholePictureSource source;
  if (whole_picture_from_file(&source)) {
    if (source.tooLarge()) return false;
    return run_aside([source, owner] {
      const bool printed = print_picture(read_whole_picture(source), source.rotation, owner);
      memlog_write(printed ? "print_image: whole picture printed" : "print_image: whole picture not printed");
    });
  }
  return print_picture(shown_bitmap_pixels(), view_rotation(), owner);
}

std::wstring wallpaper_bmp_path() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::wstring();
  std::wstring path = std::wstring(folder) + L"\\TalvoView";
  CreateDirectoryW(path.c_str(), nullptr);
  return path + L"\\wallpaper.bmp";
}

bool write_wallpaper_bmp(const wchar_t* path, const Raster& raster) {
  if (!path || !*path) return false;
  const std::vector<uint8_t> bmp = bmp_file(raster);
  if (bmp.empty()) return false;
  // Written aside first: the file in use as the wallpaper is replaced only by a complete one.
  const std::wstring temp = std::wstring(path) + L".new";
  win::UniqueHandle file(
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bmp.size();) {
    const DWORD chunk = DWORD(std::min<size_t>(bmp.size() - at, 1u << 24));
    DWORD written = 0;
    ok = WriteFile(file.get(), bmp.data() + at, chunk, &written, nullptr) && written == chunk;
    at += chunk;
  }
  ok = file.close() && ok;
  if (ok) ok = MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

WallpaperAnswer set_wallpaper() {
  wchar_t path[FileList::kDirUnits];
  if (!g_file_list.currentPath(path, FileList::kDirUnits)) return WallpaperAnswer::Failed;
  const int rotation = view_rotation();
  if (wallpaper_takes_file_as_is(path, rotation)) {
    return apply_wallpaper(path) ? WallpaperAnswer::Set : WallpaperAnswer::Failed;
  }
  WholePictureSource source;
  if (!whole_picture_from_file(&source)) {
    return wallpaper_from_picture(shown_bitmap_pixels(), rotation) ? WallpaperAnswer::Set : WallpaperAnswer::Failed;
  }
  // One at a time: every conversion writes the same file.
  if (source.tooLarge() || g_wallpaper_running.exchange(true)) return WallpaperAnswer::Failed;
  const HWND window = g_main.hwnd;
  const bool started = run_aside([source, window] {
    const bool set = wallpaper_from_picture(read_whole_picture(source), source.rotation);
    memlog_write(set ? "set_wallpaper: whole picture set" : "set_wallpaper: whole picture not set");
    g_wallpaper_running.store(false);
    PostMessageW(window, WM_WALLPAPER_DONE, set ? 1 : 0, 0);
  });
  if (!started) g_wallpaper_running.store(false);
  return started ? WallpaperAnswer::Pending : WallpaperAnswer::Failed;
}

void on_wallpaper_done(bool set) {
  if (!g_main.window) return;
  ui_toast_ex(g_main.window, tr(set ? "wallpaper_set_ok" : "wallpaper_set_failed"), 2000, 0, set ? 1 : 2);
}
