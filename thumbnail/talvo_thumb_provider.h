// The thumbnail provider that Explorer (or its thumbnail host) creates through the class factory
// in dllmain.cpp: Initialize copies the host's stream into a temporary file of its own, and
// GetThumbnail has talvo-decoder (bound at run time from this library's folder) decode that copy
// into a 32-bit top-down DIB section with alpha. The provider owns its temporary copy and deletes
// it when the last reference goes.
//
// Also here: the module's object count (factories + providers + LockServer locks, read by
// DllCanUnloadNow), the decoder binding shared by every provider of the process, the sniffing of
// a nameless stream's format, and the log (debugger and HKCU\Software\TalvoThumbLog).
#pragma once

#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <thumbcache.h>

// The library's own module, stored at process attach.
extern HINSTANCE g_hInst;

// {5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}
inline constexpr CLSID CLSID_TalvoThumbProvider = {
    0x5C1E7B02, 0x3D4A, 0x4F68, {0xA0, 0xB9, 0x2E, 0x7D, 0x41, 0xC6, 0xF8, 0x35}};

void tv_thumb_module_addref();
void tv_thumb_module_release();
LONG tv_thumb_module_refcount();

// Appends one log line: printf-style text in UTF-8 to the debugger ("[TVTHUMB] " prefix) and as
// a value of HKCU\Software\TalvoThumbLog named by the local time of day. Silent when the key
// cannot be written.
void thumb_dbg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The attach record ("DllMain ATTACH"), to the registry only.
void dllmain_log();

// The extension that tells talvo-decoder the format of a file starting with `bytes`
// (".jpg", ".png", ... or ".bin" when nothing matches).
const wchar_t* guess_ext_from_magic(const unsigned char* bytes, size_t count);

// Binds tv_decode_result_init, tv_decode_result_free and tv_decode_thumb of the talvo-decoder.dll
// in this library's folder; true when all three are bound. Safe on any thread; a failure is tried
// again at the next call, a success lasts for the life of the process.
bool ensure_decoder_loaded();

class TalvoThumbProvider : public IInitializeWithStream, public IThumbnailProvider {
 public:
  TalvoThumbProvider();
  TalvoThumbProvider(const TalvoThumbProvider&) = delete;
  TalvoThumbProvider& operator=(const TalvoThumbProvider&) = delete;

  // IUnknown (shared by both interfaces)
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IInitializeWithStream
  STDMETHODIMP Initialize(IStream* stream, DWORD mode) override;

  // Declared before GetThumbnail so the primary table reads QueryInterface, AddRef, Release,
  // Initialize, the two destructors, GetThumbnail.
  virtual ~TalvoThumbProvider();

  // IThumbnailProvider
  STDMETHODIMP GetThumbnail(UINT cx, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) override;

 private:
  // Deletes the temporary copy, if this provider made one, and forgets it.
  void DropCopy();

  LONG refs_ = 1;
  wchar_t tempPath_[MAX_PATH] = {};  // owned file: deleted by DropCopy, never by anyone else
  bool initialised_ = false;
};
