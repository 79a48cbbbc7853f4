// Runs on the loader thread, apart from the small UI-thread entries at the end.
#include "toolkit/window/image_view_gdi_load.h"

#include <objidl.h>

#include <algorithm>

// GDI+'s headers use min and max unqualified (the project builds with NOMINMAX) and need the
// COM property types that WIN32_LEAN_AND_MEAN leaves out.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstdint>

#include "shared/win/thread.h"

namespace ui {

bool CreateGdiPicture(int w, int h, GdiPicture& out) {
  out = GdiPicture{};
  if (w < 1 || h < 1) return false;
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
  win::UniqueHandle section(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(bytes >> 32),
                                               DWORD(bytes & 0xFFFFFFFFu), nullptr));
  if (!section) return false;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win::UniqueGdi<HBITMAP> dib(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, section.get(), 0));
  if (!dib || !bits) return false;
  out.section = std::move(section);
  out.dib = std::move(dib);
  out.bits = bits;
  out.width = w;
  out.height = h;
  return true;
}

namespace {

bool DecodeFile(const std::wstring& path, GdiPicture& out) {
  Gdiplus::Image* image = Gdiplus::Image::FromFile(path.c_str(), FALSE);
  if (!image || image->GetLastStatus() != Gdiplus::Ok) {
    delete image;
    return false;
  }
  const int w = int(image->GetWidth()), h = int(image->GetHeight());
  if (!CreateGdiPicture(w, h, out)) {
    delete image;
    return false;
  }
  const win::UniqueMemoryDc mem(CreateCompatibleDC(win::window_dc(nullptr).get()));
  if (mem) {
    HGDIOBJ old = SelectObject(mem.get(), out.dib.get());
    {
      Gdiplus::Graphics g(mem.get());
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      g.DrawImage(image, 0, 0, w, h);
    }
    SelectObject(mem.get(), old);
  }
  GdiFlush();
  delete image;
  return true;
}

void RunLoad(std::wstring path, std::shared_ptr<GdiImageLoad> load) {
  GdiPicture picture;
  DecodeFile(path, picture);
  std::lock_guard<std::mutex> lock(load->mutex);
  load->done = true;
  if (load->abandoned) return;  // nobody takes it: freed on the way out
  load->picture = std::move(picture);
  // Posting under the lock orders it against the UI thread forgetting the window.
  if (load->notify && IsWindow(load->notify) && PostMessageW(load->notify, kGdiImageLoadedMessage, 0, 0))
    load->posted = true;
}

}  // namespace

std::shared_ptr<GdiImageLoad> StartGdiImageLoad(const std::wstring& path, HWND notify) {
  auto load = std::make_shared<GdiImageLoad>();
  load->notify = notify;
  // No thread could be started: the load has failed.
  if (!win::start_detached([path, load] { RunLoad(path, load); })) load->done = true;
  return load;
}

bool TakeGdiImageLoad(GdiImageLoad& load, GdiPicture& out) {
  std::lock_guard<std::mutex> lock(load.mutex);
  if (!load.done) return false;
  out = std::move(load.picture);
  load.picture = GdiPicture{};
  return true;
}

void AbandonGdiImageLoad(GdiImageLoad& load) {
  std::lock_guard<std::mutex> lock(load.mutex);
  load.abandoned = true;
  load.notify = nullptr;
  load.picture = GdiPicture{};
}

}  // namespace ui
