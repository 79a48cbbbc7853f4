// Drag-out: pressing the left button on the image and leaving the main window with it held drags
// the current file into Explorer, a mail program or any other drop target, as an OLE drag that
// offers the file as a file list (CF_HDROP) with the copy effect only. FileDataObject carries the
// file, DropSource ends the drag on Escape or the button's release.
//
// UI thread only. DoDragDrop runs its own message loop, during which the image view keeps
// receiving mouse moves; the process-wide drag flag turns them away, so no second drag starts
// inside the first.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <string>

#include "shared/win/unique_handle.h"

class FileDataObject : public IDataObject {
 public:
  explicit FileDataObject(std::wstring path);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;

  virtual ~FileDataObject() = default;

 private:
  std::wstring path_;
  std::atomic<ULONG> refs_{1};
};

class DropSource : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

 private:
  std::atomic<ULONG> refs_{1};
};

// The file list block of CF_HDROP for one path: a movable global block (empty when it cannot be
// had), released to the receiver, which frees it.
win::UniqueGlobal make_hdrop(const std::wstring& path);

// On every mouse move over the main image view: true when the cursor had left the main window
// with the left button held, so that a drag was attempted (it has ended on return).
bool drag_out_check();
// Drags the current file; true when it ran or another drag is already running.
bool start_file_drag();
