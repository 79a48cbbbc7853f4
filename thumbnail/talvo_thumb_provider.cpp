#include "thumbnail/talvo_thumb_provider.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "decoder/decode_result.h"
#include "shared/registry/write_reg_sz.h"
#include "shared/win/unique_handle.h"

HINSTANCE g_hInst = nullptr;

namespace {

constexpr wchar_t kLogKey[] = L"Software\\TalvoThumbLog";
constexpr size_t kExtUnits = 32;         // the extension with its dot, terminator included
constexpr ULONG kCopyBlock = 65536;
constexpr ULONG kSniffBytes = 64;

LONG g_moduleRefs = 0;
// Gives every provider of the process a temporary name of its own.
LONG g_copySerial = 0;

using DecodeInitFn = void (*)(DecodeResult*);
using DecodeFreeFn = void (*)(DecodeResult*);
using DecodeThumbFn = int (*)(const wchar_t*, int, DecodeResult*, const int*);

// The binding is made and undone only under g_bindLock; once pfn_thumb is set it never changes.
SRWLOCK g_bindLock = SRWLOCK_INIT;
// talvo-decoder once bound: kept until the process ends, since freeing it from DllMain's detach
// would run under the loader lock.
HMODULE g_decoderDll = nullptr;
DecodeInitFn pfn_init = nullptr;
DecodeFreeFn pfn_free = nullptr;
DecodeThumbFn pfn_thumb = nullptr;

// GetProcAddress's FARPROC to the entry point's real type (through the generic function type, so
// the compiler accepts the cast).
template <typename Fn>
Fn bind_entry(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// UTF-16 to UTF-8 into a fixed buffer; an unconvertible or overlong text gives "".
void to_utf8(const wchar_t* text, char* out, int outBytes) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, outBytes, nullptr, nullptr);
  if (n <= 0) out[0] = '\0';
}

// The value name for now ("%02d%02d%02d%03d" of the local time after `prefix`); returns the
// millisecond of the day it names.
long time_of_day_name(wchar_t* out, size_t units, const wchar_t* prefix) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  swprintf(out, units, L"%ls%02d%02d%02d%03d", prefix, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return ((long(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

// The log key holds at most this many values; past it the older half is dropped.
constexpr DWORD kMaxLogValues = 1000;
constexpr DWORD kKeptLogValues = kMaxLogValues / 2;
constexpr long kMillisPerDay = 24L * 60 * 60 * 1000;

// The time of day a log value's name gives ("D" or nothing, then hhmmssmmm); -1 for any other name.
long log_name_millis(const wchar_t* name) {
  if (*name == L'D') ++name;
  long fields[4] = {};
  const int widths[4] = {2, 2, 2, 3};
  for (int f = 0; f < 4; ++f) {
    for (int i = 0; i < widths[f]; ++i, ++name) {
      if (*name < L'0' || *name > L'9') return -1;
      fields[f] = fields[f] * 10 + (*name - L'0');
    }
  }
  if (*name) return -1;
  return ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 1000 + fields[3];
}

// Keeps the key bounded: when it is full, the values furthest back in time (counted back from
// now around midnight), and any value of a name the log never writes, are deleted until half remain.
void trim_log(HKEY key, long now) {
  DWORD count = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS ||
      count < kMaxLogValues)
    return;
  struct Aged {
    long age;
    wchar_t name[32];
  };
  std::unique_ptr<Aged[]> values(new (std::nothrow) Aged[count]);
  if (!values) return;
  DWORD found = 0;
  for (DWORD i = 0; found < count; ++i) {
    Aged& v = values[found];
    DWORD units = 32;
    const LONG rc = RegEnumValueW(key, i, v.name, &units, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;  // a name too long for the buffer is left alone
    const long t = log_name_millis(v.name);
    v.age = t < 0 ? kMillisPerDay : ((now - t) % kMillisPerDay + kMillisPerDay) % kMillisPerDay;
    ++found;
  }
  if (found <= kKeptLogValues) return;
  std::sort(values.get(), values.get() + found, [](const Aged& a, const Aged& b) { return a.age > b.age; });
  for (DWORD i = 0; i < found - kKeptLogValues; ++i) RegDeleteValueW(key, values[i].name);
}

// One value per millisecond of the day: a later line of the same millisecond replaces the earlier.
void log_value(const wchar_t* name, const wchar_t* text, long now) {
  win::UniqueRegKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kLogKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_QUERY_VALUE,
                      nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return;
  trim_log(key.get(), now);
  RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 DWORD((wcslen(text) + 1) * sizeof(wchar_t)));
}

bool starts_with(const unsigned char* bytes, size_t count, size_t offset, const char* text) {
  const size_t n = strlen(text);
  return count >= offset + n && memcmp(bytes + offset, text, n) == 0;
}

// A stream's own extension is kept only when it is a dot and letters or digits: the name comes
// from outside, and anything else ("\", "/", ":" for a file stream) would reach the path.
bool is_plain_extension(const wchar_t* ext) {
  if (ext[0] != L'.' || ext[1] == L'\0') return false;
  for (const wchar_t* p = ext + 1; *p; ++p) {
    const bool alnum = (*p >= L'0' && *p <= L'9') || (*p >= L'a' && *p <= L'z') || (*p >= L'A' && *p <= L'Z');
    if (!alnum) return false;
  }
  return true;
}

// The stream's name from its statistics: the text from its last "." on, cut to 31 units, when
// that is a plain extension; ".bin" otherwise.
void extension_from_name(IStream* stream, wchar_t* ext) {
  wcscpy(ext, L".bin");
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_DEFAULT)) || !stat.pwcsName) return;
  if (const wchar_t* dot = wcsrchr(stat.pwcsName, L'.')) {
    wchar_t candidate[kExtUnits];
    wcsncpy(candidate, dot, kExtUnits - 1);
    candidate[kExtUnits - 1] = L'\0';
    if (is_plain_extension(candidate)) wcscpy(ext, candidate);
  }
  CoTaskMemFree(stat.pwcsName);
}

// Creates a new file of a name no other provider uses; the name goes to `path` (MAX_PATH units).
// CREATE_NEW: a file or link already there under that name is never opened or replaced; the next
// serial number is tried instead.
win::UniqueHandle create_unique_copy(const wchar_t* folder, const wchar_t* ext, wchar_t* path) {
  const DWORD pid = GetCurrentProcessId(), tid = GetCurrentThreadId();
  for (int attempt = 0; attempt < 64; ++attempt) {
    const LONG serial = InterlockedIncrement(&g_copySerial);
    const int n = swprintf(path, MAX_PATH, L"%lstvthumb_%lu_%lu_%ld%ls", folder, pid, tid, serial, ext);
    if (n <= 0 || n >= MAX_PATH) break;
    win::UniqueHandle file(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (file) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  path[0] = L'\0';
  return {};
}

enum class CopyResult { Ok, ReadFailed, WriteFailed };

bool write_all(HANDLE file, const unsigned char* bytes, ULONG count) {
  DWORD written = 0;
  return count == 0 || (WriteFile(file, bytes, count, &written, nullptr) && written == count);
}

// Copies the stream from its current position into `file` in 64 KiB reads, to its end (a read
// that returns S_FALSE or delivers nothing). A failed read is a failed copy, never a short one.
CopyResult copy_stream(IStream* stream, HANDLE file, unsigned char* block) {
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(block, kCopyBlock, &got);
    if (FAILED(hr)) return CopyResult::ReadFailed;
    // A stream that claims more than it was asked for is not believed.
    if (got > kCopyBlock) return CopyResult::WriteFailed;
    if (!write_all(file, block, got)) return CopyResult::WriteFailed;
    if (hr != S_OK || got == 0) return CopyResult::Ok;
  }
}

// The first bytes of a nameless stream, read for sniffing, and where the copy must start.
struct SniffedHead {
  unsigned char bytes[kSniffBytes] = {};
  ULONG count = 0;
  // The stream could not go back to its start: the copy begins with these bytes instead.
  bool copyFirst = false;
  bool failed = false;
};

SniffedHead sniff_head(IStream* stream) {
  SniffedHead head;
  const HRESULT hr = stream->Read(head.bytes, kSniffBytes, &head.count);
  if (FAILED(hr) || head.count > kSniffBytes) {
    head.failed = true;
    return head;
  }
  LARGE_INTEGER start{};
  ULARGE_INTEGER now{};
  now.QuadPart = ~0ull;
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, &now))) {
    // A failed seek leaves the stream where the sniffing read left it.
    head.copyFirst = true;
  } else if (now.QuadPart != 0) {
    // It moved, but not to the start: whatever it would copy from there is not the file.
    head.failed = true;
  }
  return head;
}

}  // namespace

void tv_thumb_module_addref() { InterlockedIncrement(&g_moduleRefs); }
void tv_thumb_module_release() { InterlockedDecrement(&g_moduleRefs); }
LONG tv_thumb_module_refcount() { return InterlockedCompareExchange(&g_moduleRefs, 0, 0); }

void thumb_dbg(const char* format, ...) {
  char utf8[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(utf8, sizeof utf8, format, args);
  va_end(args);
  wchar_t wide[1024];
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 1024);
  if (n <= 0) wide[0] = L'\0';
  // At most 511 units; never leave half of a surrogate pair at the end.
  if (wcslen(wide) > 511) {
    size_t cut = 511;
    if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;
    wide[cut] = L'\0';
  }
  wchar_t name[32];
  const long now = time_of_day_name(name, 32, L"");
  log_value(name, wide, now);
  OutputDebugStringW(L"[TVTHUMB] ");
  OutputDebugStringW(wide);
  OutputDebugStringW(L"\n");
}

void dllmain_log() {
  wchar_t name[32];
  const long now = time_of_day_name(name, 32, L"D");
  log_value(name, L"DllMain ATTACH", now);
}

const wchar_t* guess_ext_from_magic(const unsigned char* b, size_t count) {
  if (count <= 15) return L".bin";
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return L".jpg";
  if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return L".png";
  if (starts_with(b, count, 0, "RIFF") && starts_with(b, count, 8, "WEBP")) return L".webp";
  if (starts_with(b, count, 4, "ftyp")) {
    if (starts_with(b, count, 8, "avif") || starts_with(b, count, 8, "avis")) return L".avif";
    if (starts_with(b, count, 8, "heic") || starts_with(b, count, 8, "heix")) return L".heic";
    if (starts_with(b, count, 8, "mif1")) return L".heif";
  }
  if (starts_with(b, count, 0, "8BPS")) return L".psd";
  if ((starts_with(b, count, 0, "II") || starts_with(b, count, 0, "MM")) && starts_with(b, count, 8, "CR"))
    return L".cr2";
  if (starts_with(b, count, 0, "II\x2A") && b[3] == 0x00) return L".dng";
  if (starts_with(b, count, 0, "MM") && b[2] == 0x00 && b[3] == 0x2A) return L".dng";
  if (starts_with(b, count, 0, "%!PS") || (b[0] == 0xC5 && b[1] == 0xD0 && b[2] == 0xD3 && b[3] == 0xC6))
    return L".eps";
  if (starts_with(b, count, 0, "%PDF")) return L".ai";
  if (starts_with(b, count, 0, "FUJIFILMCCD-RAW")) return L".raf";
  return L".bin";
}

bool ensure_decoder_loaded() {
  AcquireSRWLockExclusive(&g_bindLock);
  bool bound = pfn_thumb != nullptr;
  if (!bound) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    wchar_t* slash = (n > 0 && n < MAX_PATH) ? wcsrchr(path, L'\\') : nullptr;
    if (slash && size_t(slash - path) + wcslen(L"\\talvo-decoder.dll") < MAX_PATH) {
      wcscpy(slash, L"\\talvo-decoder.dll");
      // talvo-decoder's own libraries are looked up in its folder and in System32 only: never in
      // the host's current folder or on its PATH, and without changing the host's DLL directory.
      win::UniqueModule dll(
          LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
      if (!dll) {
        thumb_dbg("LoadLibrary FAILED err=%lu", GetLastError());
      } else {
        auto init = bind_entry<DecodeInitFn>(dll.get(), "tv_decode_result_init");
        auto release = bind_entry<DecodeFreeFn>(dll.get(), "tv_decode_result_free");
        auto thumb = bind_entry<DecodeThumbFn>(dll.get(), "tv_decode_thumb");
        if (init && release && thumb) {
          pfn_init = init;
          pfn_free = release;
          pfn_thumb = thumb;
          g_decoderDll = dll.release();
          bound = true;
          thumb_dbg("decoder loaded OK");
        } else {
          thumb_dbg("GetProcAddress FAILED");
        }
      }
    }
  }
  ReleaseSRWLockExclusive(&g_bindLock);
  return bound;
}

TalvoThumbProvider::TalvoThumbProvider() { tv_thumb_module_addref(); }

TalvoThumbProvider::~TalvoThumbProvider() {
  DropCopy();
  tv_thumb_module_release();
}

void TalvoThumbProvider::DropCopy() {
  if (initialised_ && tempPath_[0] && !DeleteFileW(tempPath_)) thumb_dbg("tmp delete FAILED err=%lu", GetLastError());
  initialised_ = false;
  tempPath_[0] = L'\0';
}

STDMETHODIMP TalvoThumbProvider::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IInitializeWithStream)) {
    *ppv = static_cast<IInitializeWithStream*>(this);
  } else if (riid == __uuidof(IThumbnailProvider)) {
    *ppv = static_cast<IThumbnailProvider*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TalvoThumbProvider::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) TalvoThumbProvider::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

STDMETHODIMP TalvoThumbProvider::Initialize(IStream* stream, DWORD) {
  if (!stream) return E_INVALIDARG;
  // A second Initialize replaces the first copy; the old file is not left behind.
  DropCopy();

  wchar_t ext[kExtUnits];
  extension_from_name(stream, ext);
  SniffedHead head;
  if (wcscmp(ext, L".bin") == 0 || wcscmp(ext, L".tmp") == 0) {
    head = sniff_head(stream);
    if (head.failed) {
      thumb_dbg("stream read FAILED");
      return E_FAIL;
    }
    wcsncpy(ext, guess_ext_from_magic(head.bytes, head.count), kExtUnits - 1);
    ext[kExtUnits - 1] = L'\0';
  }
  char extUtf8[32];
  to_utf8(ext, extUtf8, sizeof extUtf8);
  thumb_dbg("Init ext=%s", extUtf8);

  wchar_t folder[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;

  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kCopyBlock]);
  if (!block) return E_OUTOFMEMORY;

  win::UniqueHandle file = create_unique_copy(folder, ext, tempPath_);
  if (!file) {
    thumb_dbg("tmp create FAILED");
    return E_FAIL;
  }
  CopyResult copied = CopyResult::Ok;
  if (head.copyFirst && !write_all(file.get(), head.bytes, head.count)) copied = CopyResult::WriteFailed;
  if (copied == CopyResult::Ok) copied = copy_stream(stream, file.get(), block.get());
  // Closed here: the copy is deleted on failure and read by the decoder on success.
  file.close();
  if (copied != CopyResult::Ok) {
    DeleteFileW(tempPath_);
    tempPath_[0] = L'\0';
    thumb_dbg(copied == CopyResult::ReadFailed ? "stream read FAILED" : "tmp write FAILED");
    return E_FAIL;
  }
  initialised_ = true;
  return S_OK;
}

STDMETHODIMP TalvoThumbProvider::GetThumbnail(UINT cx, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) {
  if (!bitmap || !alpha) return E_POINTER;
  *bitmap = nullptr;
  *alpha = WTSAT_UNKNOWN;
  if (!initialised_ || !tempPath_[0]) return E_UNEXPECTED;

  const UINT edge = cx ? cx : 256;
  char pathUtf8[MAX_PATH * 3];
  to_utf8(tempPath_, pathUtf8, sizeof pathUtf8);
  thumb_dbg("GetThumbnail cx=%u path=%s", edge, pathUtf8);

  DecodeResult result;
  memset(&result, 0, sizeof result);
  if (!ensure_decoder_loaded()) {
    thumb_dbg("decoder load FAILED");
  } else {
    pfn_init(&result);
    // An edge past INT_MAX would turn negative on the way to the decoder.
    const int ok = pfn_thumb(tempPath_, edge > 0x7FFFFFFFu ? 0x7FFFFFFF : int(edge), &result, nullptr);
    thumb_dbg("decode ok=%d w=%d h=%d", ok, result.width, result.height);
    if (!(ok && result.pixels && result.width > 0 && result.height > 0)) {
      pfn_free(&result);
      memset(&result, 0, sizeof result);
    }
  }

  // The copy below reads width x height x 4 bytes: the record must hold at least that many.
  const uint64_t bytes = uint64_t(uint32_t(result.width > 0 ? result.width : 0)) *
                         uint64_t(uint32_t(result.height > 0 ? result.height : 0)) * 4u;
  if (!result.pixels || result.width <= 0 || result.height <= 0 || bytes > result.byteSize ||
      bytes > uint64_t(SIZE_MAX)) {
    if (result.pixels) pfn_free(&result);
    thumb_dbg("no pixels, returning E_FAIL");
    return E_FAIL;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = result.width;
  info.bmiHeader.biHeight = -result.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win::UniqueGdi<HBITMAP> dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) {
    pfn_free(&result);
    thumb_dbg("CreateDIBSection FAILED");
    return E_FAIL;
  }
  memcpy(bits, result.pixels, size_t(bytes));
  const int width = result.width, height = result.height;
  pfn_free(&result);
  *bitmap = dib.release();  // the caller's now
  *alpha = WTSAT_ARGB;
  thumb_dbg("OK %dx%d", width, height);
  return S_OK;
}
