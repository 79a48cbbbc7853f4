// talvo-view-thumb's entry point and exports: DllMain, the class factory of TalvoThumbProvider,
// DllGetClassObject, DllCanUnloadNow and the per-user self-registration of the class.
#include <windows.h>
#include <olectl.h>

#include <cstdio>
#include <cwchar>
#include <new>

#include "shared/registry/write_reg_sz.h"
#include "thumbnail/talvo_thumb_provider.h"

namespace {

// Each factory starts with one reference, held by whoever made it. It counts toward the module's
// object count from construction to destruction, so DllCanUnloadNow answers S_FALSE while any
// factory exists.
class ClassFactory : public IClassFactory {
 public:
  ClassFactory() { tv_thumb_module_addref(); }
  virtual ~ClassFactory() { tv_thumb_module_release(); }
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  // The new provider starts with one reference, and QueryInterface adds a second on success. The
  // Release that follows drops the creator's reference, so the caller ends up owning the only one,
  // or the provider is deleted when riid is refused.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto* provider = new (std::nothrow) TalvoThumbProvider();
    if (!provider) return E_OUTOFMEMORY;
    const HRESULT hr = provider->QueryInterface(riid, ppv);
    provider->Release();
    return hr;
  }
  // Locks share the module count with live objects, so each TRUE call must be matched by a FALSE
  // call before the library can unload.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      tv_thumb_module_addref();
    } else {
      tv_thumb_module_release();
    }
    return S_OK;
  }

 private:
  LONG refs_ = 1;
};

constexpr wchar_t kFriendlyName[] = L"Talvo Thumbnail Provider";

// Writes the 38-unit registry form of a CLSID in braces, so `units` must be at least 39.
void clsid_to_wstr(REFCLSID id, wchar_t* out, size_t units) {
  swprintf(out, units, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
           id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
}

// Both buffers need 128 units. The class key is 23 units of prefix plus the 38-unit CLSID, 61 in
// all, and the server key adds 15 more, 76 in all.
void class_keys(wchar_t* classKey, wchar_t* serverKey) {
  wchar_t clsid[40];
  clsid_to_wstr(CLSID_TalvoThumbProvider, clsid, 40);
  swprintf(classKey, 128, L"Software\\Classes\\CLSID\\%ls", clsid);
  swprintf(serverKey, 128, L"%ls\\InprocServer32", classKey);
}

}  // namespace

// g_hInst is stored here because DllRegisterServer and the decoder binding look up this library's
// folder through it.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_hInst = instance;
    DisableThreadLibraryCalls(instance);
    dllmain_log();
  }
  return TRUE;
}

// Uses the same pattern as CreateInstance: the factory's initial reference is released once
// QueryInterface has added the caller's.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_TalvoThumbProvider) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) ClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

STDAPI DllCanUnloadNow() { return tv_thumb_module_refcount() == 0 ? S_OK : S_FALSE; }

// Registers for the current user only. A module path that is cut off fails the whole registration
// rather than writing a wrong server path.
STDAPI DllRegisterServer() {
  wchar_t module[MAX_PATH];
  const DWORD n = GetModuleFileNameW(g_hInst, module, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  wchar_t classKey[128], serverKey[128];
  class_keys(classKey, serverKey);
  if (write_reg_sz(HKEY_CURRENT_USER, classKey, nullptr, kFriendlyName) != ERROR_SUCCESS ||
      write_reg_sz(HKEY_CURRENT_USER, serverKey, nullptr, module) != ERROR_SUCCESS ||
      write_reg_sz(HKEY_CURRENT_USER, serverKey, L"ThreadingModel", L"Apartment") != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  return S_OK;
}

// The subkey goes first because RegDeleteKeyW cannot remove a key that still has subkeys. Both
// results are ignored, so this always returns S_OK.
STDAPI DllUnregisterServer() {
  wchar_t classKey[128], serverKey[128];
  class_keys(classKey, serverKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, serverKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, classKey);
  return S_OK;
}
