/*
 * Drags the shown file out of the window. drag_out_check runs on mouse moves and calls
 * start_file_drag once the cursor has left the window with the left button held. start_file_drag
 * creates a FileDataObject that offers one CF_HDROP block and a DropSource, then blocks in
 * DoDragDrop. g_dragging is set for the whole DoDragDrop call, so mouse moves arriving through its
 * message loop start no second drag. Both COM objects begin with one reference, which
 * start_file_drag drops after the drag.
 */
#include "viewer/app/shell/drag_out.h"

#include <shlobj.h>

#include "toolkit/api/ui_api.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/shell/whole_picture.h"

namespace {

// True from just before DoDragDrop until it returns; both entry points test it first.
std::atomic<bool> g_dragging{false};

FORMATETC hdrop_format() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

bool is_hdrop(const FORMATETC* f) {
  // Any request naming CF_HDROP, content aspect and a media set that includes a global block is
  // accepted; lindex is not looked at.
  return f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) && f->dwAspect == DVASPECT_CONTENT;
}

}  // namespace

win::UniqueGlobal make_hdrop(const std::wstring& path) {
  // Layout is the DROPFILES header, the path with its terminator, and one more zero that ends the
  // list. For example, a 10-character path takes the header plus 22 bytes plus 2.
  const size_t bytes = sizeof(DROPFILES) + (path.size() + 1) * sizeof(wchar_t) + sizeof(wchar_t);
  win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
  auto* drop = block ? static_cast<DROPFILES*>(GlobalLock(block.get())) : nullptr;
  if (!drop) return {};
  // pFiles is the offset from the block's start to the list, which follows the header directly;
  // GMEM_ZEROINIT left pt and fNC at zero.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block.get());
  return block;
}

FileDataObject::FileDataObject(std::wstring path) : path_(std::move(path)) {}

HRESULT FileDataObject::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDataObject) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG FileDataObject::AddRef() { return ++refs_; }

ULONG FileDataObject::Release() {
  const ULONG left = --refs_;
  // Deletes itself at zero; each object starts at one reference, held by whoever created it.
  if (left == 0) delete this;
  return left;
}

HRESULT FileDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_POINTER;
  if (!is_hdrop(format)) return DV_E_FORMATETC;
  // Every call builds a fresh block and hands it over. With pUnkForRelease null, the receiver
  // frees hGlobal through ReleaseStgMedium.
  win::UniqueGlobal block = make_hdrop(path_);
  if (!block) return E_OUTOFMEMORY;
  *medium = STGMEDIUM{};
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block.release();
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT FileDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT FileDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_POINTER;
  return is_hdrop(format) ? S_OK : DV_E_FORMATETC;
}

HRESULT FileDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT FileDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT FileDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  FORMATETC format = hdrop_format();
  return SHCreateStdEnumFmtEtc(1, &format, out);
}

HRESULT FileDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT FileDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT FileDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT DropSource::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropSource) {
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DropSource::AddRef() { return ++refs_; }

ULONG DropSource::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DropSource::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  // Button released: drop at the cursor.
  if (!(key_state & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT DropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

bool start_file_drag() {
  // Reached again from DoDragDrop's own message loop: no second drag is started.
  if (g_dragging.load()) return true;
  // The picture on screen is what the user drags, not yet the next file while it loads.
  std::wstring path;
  if (!g_main.window || !shown_file_path(&path)) return false;
  g_dragging.store(true);
  auto* data = new FileDataObject(path);
  auto* source = new DropSource;
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  // Drops the creator's references; a drop target may still hold its own.
  data->Release();
  source->Release();
  g_dragging.store(false);
  // Puts the image view's pan back to 0, 0 after the drag and repaints.
  ui_image_set_pan(g_main.image_view, 0, 0);
  if (g_main.window) ui_window_invalidate(g_main.window);
  return true;
}

bool drag_out_check() {
  if (g_dragging.load()) return false;
  // High bit of GetAsyncKeyState: the left button is down right now.
  if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return false;
  std::wstring path;
  if (!g_main.window || !shown_file_path(&path)) return false;
  const HWND hwnd = ui_window_hwnd(g_main.window);
  POINT cursor{};
  RECT rect{};
  if (!hwnd || !GetCursorPos(&cursor) || !GetWindowRect(hwnd, &rect)) return false;
  // The cursor is still inside the window rectangle (right and bottom edges excluded), so no drag
  // starts yet.
  if (cursor.x >= rect.left && cursor.x < rect.right && cursor.y >= rect.top && cursor.y < rect.bottom) return false;
  start_file_drag();
  return true;
}
