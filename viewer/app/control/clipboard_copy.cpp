#include "viewer/app/control/clipboard_copy.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "shared/win/thread.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_context.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/shell/print_wallpaper_rules.h"
#include "viewer/app/shell/whole_picture.h"

using Microsoft::WRL::ComPtr;

namespace {

std::atomic<bool> g_in_flight{false};

// What the worker is handed; it owns the DIB block until the clipboard takes it. A picture the
// controller shows comes as its source instead, and the worker reads it into the block.
struct CopyJob {
  HWND window = nullptr;
  win::UniqueGlobal dib;
  bool fromFile = false;
  WholePictureSource source;
  uint64_t pixelBytes = 0;
  bool tooLarge = false;
  bool animated = false;
  std::wstring path;
  double mapMs = 0;
  double rowCopyMs = 0;
};

double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// The read-back; false (with its log line) when a step fails. A too-large picture succeeds
// without a block.
bool read_back(ID2D1Bitmap* bitmap, int rotation, CopyJob& job) {
  ComPtr<ID2D1Bitmap1> bitmap1;
  if (FAILED(bitmap->QueryInterface(IID_PPV_ARGS(&bitmap1)))) return memlog_write("copy_image: QI Bitmap1 fail"), false;
  ComPtr<IDXGISurface> surface;
  if (FAILED(bitmap1->GetSurface(&surface))) return memlog_write("copy_image: GetSurface fail"), false;
  ComPtr<ID3D11Texture2D> texture;
  if (FAILED(surface.As(&texture))) return memlog_write("copy_image: QI Texture2D fail"), false;
  ComPtr<ID3D11Device> device;
  texture->GetDevice(&device);
  if (!device) return memlog_write("copy_image: no D3D device"), false;
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  D3D11_TEXTURE2D_DESC staging_desc = desc;
  staging_desc.SampleDesc.Count = 1;
  staging_desc.SampleDesc.Quality = 0;
  staging_desc.Usage = D3D11_USAGE_STAGING;
  staging_desc.BindFlags = 0;
  staging_desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  staging_desc.MiscFlags = 0;
  ComPtr<ID3D11Texture2D> staging;
  if (FAILED(device->CreateTexture2D(&staging_desc, nullptr, &staging))) {
    return memlog_write("copy_image: CreateTexture2D fail"), false;
  }
  job.pixelBytes = uint64_t(desc.Width) * 4 * desc.Height;
  job.tooLarge = job.pixelBytes > kCopyPixelLimit;
  if (job.tooLarge) return true;

  const double t0 = now_ms();
  ComPtr<ID3D11DeviceContext> context;
  device->GetImmediateContext(&context);
  context->CopyResource(staging.Get(), texture.Get());
  context->Flush();
  D3D11_MAPPED_SUBRESOURCE mapped{};
  HRESULT hr;
  // The map waits in short sleeps instead of blocking inside the driver.
  while ((hr = context->Map(staging.Get(), 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped)) ==
         DXGI_ERROR_WAS_STILL_DRAWING) {
    Sleep(2);
  }
  if (FAILED(hr)) return memlog_write("copy_image: Map fail"), false;
  const double t1 = now_ms();
  job.dib = make_dib_block(static_cast<const uint8_t*>(mapped.pData), mapped.RowPitch, int(desc.Width),
                           int(desc.Height), rotation);
  context->Unmap(staging.Get(), 0);
  if (!job.dib) return memlog_write("copy_image: GlobalAlloc fail"), false;
  job.mapMs = t1 - t0;
  job.rowCopyMs = now_ms() - t1;
  return true;
}

bool put_on_clipboard(CopyJob& job, double& setclip_ms, double& close_ms) {
  const double t0 = now_ms();
  if (!OpenClipboard(job.window)) {
    job.dib.reset();
    memlog_write("copy_image: OpenClipboard fail");
    return false;
  }
  EmptyClipboard();
  if (job.dib) {
    if (!SetClipboardData(CF_DIB, job.dib.get())) {
      char line[128];
      snprintf(line, sizeof(line), "copy_image: SetClipboardData fail err=%lu sz=%lu", GetLastError(),
               (unsigned long)job.pixelBytes);
      memlog_write(line);
      job.dib.reset();
      CloseClipboard();
      return false;
    }
    job.dib.release();  // the clipboard's now
  }
  const double t1 = now_ms();
  if (!job.path.empty() && (job.tooLarge || job.animated)) {
    hand_to_clipboard(CF_HDROP, make_file_drop_block(job.path.c_str()));
  }
  CloseClipboard();
  setclip_ms = t1 - t0;
  close_ms = now_ms() - t1;
  return true;
}

// The whole picture into the job's DIB block, straight from wherever its pixels are; false (with
// its log line) when it cannot be read. The map time is the read's, the row-copy time the block's.
bool read_whole(CopyJob& job) {
  const double t0 = now_ms();
  double t1 = t0;
  const bool read = use_whole_picture(job.source, [&](const uint8_t* pixels, int width, int height) {
    t1 = now_ms();
    job.dib = make_dib_block(pixels, size_t(width) * 4, width, height, job.source.rotation);
  });
  if (!read) return memlog_write("copy_image: whole picture read fail"), false;
  if (!job.dib) return memlog_write("copy_image: GlobalAlloc fail"), false;
  job.mapMs = t1 - t0;
  job.rowCopyMs = now_ms() - t1;
  return true;
}

CopyResult fill_clipboard(CopyJob& job) {
  if (!job.dib && job.path.empty()) {
    memlog_write("copy_image: no DIB and no file path, skip");
    return CopyResult::Failed;
  }
  double setclip = 0, close = 0;
  if (!put_on_clipboard(job, setclip, close)) return CopyResult::Failed;
  if (job.tooLarge) memlog_write("copy_image: too large -> CF_HDROP only");
  char line[192];
  snprintf(line, sizeof(line), "copy_image: timing map=%.1f memcpy=%.1f setclip=%.1f close=%.1f total=%.1f",
           job.mapMs, job.rowCopyMs, setclip, close, job.mapMs + job.rowCopyMs + setclip + close);
  memlog_write(line);
  return job.tooLarge ? CopyResult::FileOnly : CopyResult::Image;
}

void copy_image_worker(CopyJob job) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  // A picture that cannot be read fails as a failed read-back does: nothing reaches the clipboard.
  const bool read = !job.fromFile || job.tooLarge || read_whole(job);
  const CopyResult result = read ? fill_clipboard(job) : CopyResult::Failed;
  // The hold on the picture goes before the answer: the window may quit on it.
  job.source = WholePictureSource{};
  PostMessageW(job.window, WM_COPY_DONE, WPARAM(result), 0);
}

// Starts the worker; false, the flag cleared, when no thread can be had.
bool start_worker(CopyJob job) {
  if (win::start_detached([job = std::move(job)]() mutable { copy_image_worker(std::move(job)); })) return true;
  g_in_flight.store(false);
  memlog_write("copy_image: no thread for the worker");
  return false;
}

ID2D1Bitmap* shown_bitmap(bool* animated) {
  ui::Context* context = ui::GetContext();
  auto* view = context ? dynamic_cast<ui::ImageViewWidget*>(context->handles.LookupRaw(g_main.image_view)) : nullptr;
  if (!view) return nullptr;
  *animated = view->IsAnimated();
  return view->GetBitmap();
}

}  // namespace

bool hand_to_clipboard(UINT format, win::UniqueGlobal block) {
  if (!block || !SetClipboardData(format, block.get())) return false;
  block.release();  // the clipboard's now
  return true;
}

win::UniqueGlobal make_file_drop_block(const wchar_t* path) {
  const size_t units = wcslen(path);
  const size_t bytes = sizeof(DROPFILES) + (units + 1) * sizeof(wchar_t) + sizeof(wchar_t);
  win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
  auto* drop = block ? static_cast<DROPFILES*>(GlobalLock(block.get())) : nullptr;
  if (!drop) return {};
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  wmemcpy(reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES)), path, units);
  GlobalUnlock(block.get());
  return block;
}

win::UniqueGlobal make_dib_block(const uint8_t* rows, size_t pitch, int width, int height, int rotation) {
  if (!rows || width < 1 || height < 1) return {};
  const uint64_t image_bytes = uint64_t(width) * 4 * uint64_t(height);
  if (image_bytes > kCopyPixelLimit || pitch < size_t(width) * 4) return {};
  const bool sideways = rotation == 90 || rotation == 270;
  win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + size_t(image_bytes)));
  auto* header = block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block.get())) : nullptr;
  if (!header) return {};
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = sideways ? height : width;
  header->biHeight = sideways ? width : height;
  header->biPlanes = 1;
  header->biBitCount = 32;
  header->biCompression = BI_RGB;
  header->biSizeImage = DWORD(image_bytes);
  copy_turned_bgra(rows, pitch, width, height, rotation, reinterpret_cast<uint8_t*>(header + 1), true);
  GlobalUnlock(block.get());
  return block;
}

bool copy_image() {
  if (g_in_flight.exchange(true)) {
    // Not a failure: the running copy's answer follows.
    memlog_write("copy_image: already in flight");
    return true;
  }
  memlog_write("copy_image: BEGIN (worker dispatch)");
  CopyJob job;
  job.window = g_main.hwnd;
  // The file goes with the picture on screen (an animation, a picture too large): not yet the
  // next file while it loads.
  shown_file_path(&job.path);
  if (whole_picture_source(&job.source)) {
    // Read on the worker: from memory, the image cache or the file.
    memlog_write("copy_image: whole picture (worker read)");
    job.fromFile = true;
    job.pixelBytes = job.source.pixelBytes();
    job.tooLarge = job.pixelBytes > kCopyPixelLimit;
    if (job.tooLarge) job.source.held.reset();  // only the file goes
    return start_worker(std::move(job));
  }
  bool animated = false;
  ID2D1Bitmap* bitmap = shown_bitmap(&animated);
  if (!bitmap) {
    g_in_flight.store(false);
    memlog_write("copy_image: no bitmap");
    return false;
  }
  job.animated = animated;
  const int rotation = g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0;
  if (!read_back(bitmap, rotation, job)) {
    PostMessageW(g_main.hwnd, WM_COPY_DONE, WPARAM(CopyResult::Failed), 0);
    return true;
  }
  return start_worker(std::move(job));
}

void clear_copy_in_flight() { g_in_flight.store(false); }
bool copy_in_flight() { return g_in_flight.load(); }

bool copy_file_to_clipboard() {
  // The picture on screen, which is not yet the file the list has moved to while that one loads.
  std::wstring path;
  if (!shown_file_path(&path) || path.empty()) return false;
  if (!OpenClipboard(g_main.hwnd)) return false;
  EmptyClipboard();
  const bool set = hand_to_clipboard(CF_HDROP, make_file_drop_block(path.c_str()));
  CloseClipboard();
  return set;
}
