/*
 * Implements the update-service client on WinHTTP. open_request parses a URL and opens the
 * session, connection and request for one call. http_post_json sends the check body and collects a
 * size-limited answer, and http_download_to_file streams an installer to disk. check_for_update
 * posts the request body with the configured key and turns transport, status, size and
 * completeness problems into error texts. Only then does it parse the answer and vet its download
 * address. A process-wide atomic flag, stored only through the testing namespace, relaxes
 * certificate checks.
 */
#include "updater/update_client.h"

#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

#include "updater/update_client_testing.h"
#include "updater/update_json.h"
#include "updater/update_policy.h"

namespace updater {
namespace {

// Read on each HTTPS request; false unless the testing switch stores true.
std::atomic<bool> g_allow_untrusted_certificates{false};

#ifndef TALVO_UPDATE_API_KEY
#define TALVO_UPDATE_API_KEY ""
#endif
// The key the build supplies (empty unless it was configured with one); never logged or shown.
constexpr const char kBuiltInApiKey[] = TALVO_UPDATE_API_KEY;

// Shared by both download size limits: the announced length and the bytes actually received.
constexpr const wchar_t* kTooLargeText = L"download larger than announced";

// Session, connection and request of one call, closed in reverse order on every path.
struct OpenRequest {
  UniqueHttp session;
  UniqueHttp connection;
  UniqueHttp request;
};

// Steps 1 and 2 shared by both requests; on failure the error text is set.
bool open_request(std::string_view url, const wchar_t* verb, OpenRequest* r, std::wstring* error) {
  UrlParts parts;
  if (!split_url(url, &parts)) {
    *error = L"URL parse failed";
    return false;
  }
  r->session = open_session();
  if (!r->session) {
    *error = win32_error_text("WinHttpOpen");
    return false;
  }
  // Each handle goes into the caller's record as soon as it opens, so on any early return
  // OpenRequest's destructor closes what was opened so far.
  r->connection.reset(WinHttpConnect(r->session.get(), parts.host.c_str(), parts.port, 0));
  if (!r->connection) {
    *error = win32_error_text("WinHttpConnect");
    return false;
  }
  r->request.reset(WinHttpOpenRequest(r->connection.get(), verb, parts.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, parts.is_https ? WINHTTP_FLAG_SECURE : 0));
  if (!r->request) {
    *error = win32_error_text("WinHttpOpenRequest");
    return false;
  }
  // The relaxed flags apply only to HTTPS requests, and only while the testing switch is on.
  if (parts.is_https && g_allow_untrusted_certificates.load()) {
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                  SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    WinHttpSetOption(r->request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
  }
  return true;
}

// The Content-Length header as a number; 0 when it is missing or not a plain decimal.
int64_t content_length(HINTERNET request) {
  wchar_t text[64] = {};
  // The size is in bytes and keeps one wide character spare, so the zeroed terminator always stops
  // the digit scan.
  DWORD bytes = sizeof(text) - sizeof(wchar_t);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &bytes, WINHTTP_NO_HEADER_INDEX)) {
    return 0;
  }
  int64_t value = 0;
  bool any = false;
  // Digits are read from the first character up to the first non-digit: "512" and "512x" both give
  // 512, while " 512" gives 0 because no digit leads.
  for (const wchar_t* p = text; *p >= L'0' && *p <= L'9'; ++p) {
    // Tests value * 10 + digit against INT64_MAX before computing it; a length that would overflow
    // counts as unknown.
    if (value > (INT64_MAX - (*p - L'0')) / 10) return 0;
    value = value * 10 + (*p - L'0');
    any = true;
  }
  return any ? value : 0;
}

// The status code; 0 when it cannot be read.
int32_t status_code(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  // WINHTTP_QUERY_FLAG_NUMBER has WinHTTP return the status as a DWORD instead of text.
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return 0;
  }
  return static_cast<int32_t>(status);
}

}  // namespace

namespace testing {
void allow_untrusted_certificates(bool allow) { g_allow_untrusted_certificates.store(allow); }
}  // namespace testing

std::wstring utf8_to_wide(std::string_view text) {
  // Empty input and lengths that do not fit the API's int both give an empty result. The first
  // call measures the output and the second converts.
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string wide_to_utf8(std::wstring_view text) {
  // Each UTF-16 unit becomes at most three UTF-8 bytes, so capping the input at INT32_MAX / 4
  // units keeps the output length within int.
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX / 4)) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring win32_error_text(const char* api) {
  // Taken before any other call can overwrite the last error.
  DWORD code = GetLastError();
  std::wstring text = utf8_to_wide(api ? api : "");
  text += L" (err=";
  text += std::to_wstring(code);
  text += L")";
  if (text.size() > 255) text.resize(255);
  return text;
}

bool split_url(std::string_view url, UrlParts* out) {
  std::wstring wide = utf8_to_wide(url);
  if (wide.empty()) return false;
  URL_COMPONENTS c = {};
  c.dwStructSize = sizeof(c);
  // A null pointer with length -1 asks WinHttpCrackUrl to point each component into wide instead
  // of copying it, so wide must outlive the reads below.
  c.dwSchemeLength = static_cast<DWORD>(-1);
  c.dwHostNameLength = static_cast<DWORD>(-1);
  c.dwUrlPathLength = static_cast<DWORD>(-1);
  c.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &c)) return false;
  if (!c.lpszHostName || c.dwHostNameLength == 0 || c.dwHostNameLength > 255) return false;
  UrlParts parts;
  parts.is_https = c.nScheme == INTERNET_SCHEME_HTTPS;
  parts.host.assign(c.lpszHostName, c.dwHostNameLength);
  // An explicit port wins; otherwise https gets 443 and every other scheme gets 80.
  parts.port = c.nPort != 0 ? c.nPort
                            : (parts.is_https ? INTERNET_DEFAULT_HTTPS_PORT
                                              : INTERNET_DEFAULT_HTTP_PORT);
  if (c.lpszUrlPath && c.dwUrlPathLength > 0) parts.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
  if (parts.path.empty()) parts.path = L"/";
  // The query goes with the path: download servers commonly sign their addresses in it.
  if (c.lpszExtraInfo && c.dwExtraInfoLength > 0) {
    std::wstring_view extra(c.lpszExtraInfo, c.dwExtraInfoLength);
    // The fragment is never sent: "/a?x=1#top" becomes "/a?x=1".
    extra = extra.substr(0, extra.find(L'#'));
    parts.path.append(extra);
  }
  if (parts.path.size() > 2047) return false;
  *out = std::move(parts);
  return true;
}

UniqueHttp open_session() {
  return UniqueHttp(WinHttpOpen(L"TalvoViewUpdater/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
}

HttpResponse http_post_json(std::string_view url, std::string_view body,
                            std::wstring_view api_key) {
  HttpResponse response;
  OpenRequest r;
  if (!open_request(url, L"POST", &r, &response.error)) return response;
  // Ten seconds each for resolving, connecting, sending and receiving.
  WinHttpSetTimeouts(r.request.get(), 10000, 10000, 10000, 10000);

  std::wstring headers = L"Content-Type: application/json\r\n";
  if (!api_key.empty()) {
    headers += L"X-Api-Key: ";
    headers += api_key;
    headers += L"\r\n";
  }
  // Checked before sending because WinHttpSendRequest takes the body length as a DWORD.
  if (body.size() > MAXDWORD) {
    response.error = L"request too large";
    return response;
  }
  DWORD length = static_cast<DWORD>(body.size());
  if (!WinHttpSendRequest(r.request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          const_cast<char*>(body.data()), length, length, 0)) {
    response.error = win32_error_text("WinHttpSendRequest");
    return response;
  }
  if (!WinHttpReceiveResponse(r.request.get(), nullptr)) {
    response.error = win32_error_text("WinHttpReceiveResponse");
    return response;
  }
  // The body is read whatever the status; check_for_update judges the status afterwards.
  response.status = status_code(r.request.get());
  const int64_t announced = content_length(r.request.get());

  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(r.request.get(), &available)) {
      response.error = win32_error_text("WinHttpQueryDataAvailable");
      response.incomplete = true;
      break;
    }
    if (available == 0) break;
    // room shrinks as the body grows and never goes below zero. After 1,000,000 bytes, room is
    // 48,576, so an offer of 50,000 sets too_large and keeps only the bytes already read.
    size_t room = kMaxResponseBytes - response.body.size();
    if (available > room) {
      response.too_large = true;
      response.error = L"response too large";
      break;
    }
    size_t old = response.body.size();
    response.body.resize(old + available);
    DWORD read = 0;
    if (!WinHttpReadData(r.request.get(), response.body.data() + old, available, &read)) {
      response.error = win32_error_text("WinHttpReadData");
      response.incomplete = true;
      // Shrinks back so a failed read leaves only the bytes actually received.
      response.body.resize(old);
      break;
    }
    // read can be smaller than available; the unused tail is trimmed.
    response.body.resize(old + read);
  }
  // Wine reports a connection closed early as a normal end of data: the length tells.
  if (!response.incomplete && !response.too_large && announced > 0 &&
      response.body.size() != static_cast<uint64_t>(announced)) {
    response.incomplete = true;
  }
  return response;
}

DownloadResult http_download_to_file(std::string_view url, const std::wstring& path,
                                     DownloadProgress progress, void* user, uint64_t max_bytes) {
  // A larger caller limit is clamped, so no argument allows more than 1 GiB.
  if (max_bytes > kMaxDownloadBytes) max_bytes = kMaxDownloadBytes;
  DownloadResult result;
  OpenRequest r;
  if (!open_request(url, L"GET", &r, &result.error)) return result;
  // Fifteen seconds to resolve and connect, 30 seconds per send and 60 seconds per receive.
  WinHttpSetTimeouts(r.request.get(), 15000, 15000, 30000, 60000);

  if (!WinHttpSendRequest(r.request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    result.error = win32_error_text("WinHttpSendRequest");
    return result;
  }
  if (!WinHttpReceiveResponse(r.request.get(), nullptr)) {
    result.error = win32_error_text("WinHttpReceiveResponse");
    return result;
  }
  result.status = status_code(r.request.get());
  // Non-2xx answers fail before the file is created, so an error page is never written to path.
  if (result.status < 200 || result.status > 299) {
    result.error = L"HTTP " + std::to_wstring(static_cast<unsigned long>(result.status));
    return result;
  }
  const int64_t total = content_length(r.request.get());
  // An announced length over the limit fails before any file exists. An unknown length (0) is
  // limited chunk by chunk below.
  if (total > 0 && static_cast<uint64_t>(total) > max_bytes) {
    result.error = kTooLargeText;
    return result;
  }

  win::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    result.error = win32_error_text("CreateFile");
    return result;
  }

  // One read never takes more than this, however much the connection offers at once.
  constexpr DWORD kMaxChunk = 1u << 20;
  // Starts at 64 KiB and grows to the largest chunk offered, never past kMaxChunk.
  std::vector<char> buffer(64 * 1024);
  bool cancelled = false;
  bool failed = false;
  uint64_t count = 0;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(r.request.get(), &available)) {
      result.error = win32_error_text("WinHttpQueryDataAvailable");
      failed = true;
      break;
    }
    if (available == 0) break;
    if (available > kMaxChunk) available = kMaxChunk;
    if (available > buffer.size()) buffer.resize(available);
    DWORD read = 0;
    if (!WinHttpReadData(r.request.get(), buffer.data(), available, &read)) {
      result.error = win32_error_text("WinHttpReadData");
      failed = true;
      break;
    }
    if (read == 0) break;
    // Compared against the remaining room, so count + read is never formed. With max_bytes 100 and
    // count 90, a 20-byte read fails and the 90-byte file is deleted.
    if (read > max_bytes - count) {
      result.error = kTooLargeText;
      failed = true;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), buffer.data(), read, &written, nullptr) || written != read) {
      result.error = win32_error_text("WriteFile");
      failed = true;
      break;
    }
    count += read;
    // Reported after each write with the announced total. A false return ends the loop as a cancel
    // rather than a failure.
    if (progress && !progress(count, total, user)) {
      cancelled = true;
      break;
    }
  }
  // A connection closed before the announced length is not a download (Wine reports it as a
  // normal end of data).
  if (!failed && !cancelled && total > 0 && count != static_cast<uint64_t>(total)) {
    result.error = L"incomplete download";
    failed = true;
  }
  // Closed before the file is deleted or checked.
  file.close();
  // bytes_written is filled even when the file is then deleted.
  result.bytes_written = count;
  if (cancelled) {
    // A cancelled or failed download removes its partial file, so path remains only after success.
    DeleteFileW(path.c_str());
    result.error = L"Cancelled";
  } else if (failed) {
    DeleteFileW(path.c_str());
  } else {
    result.ok = true;
  }
  return result;
}

std::string new_guid_text() {
  GUID g;
  if (FAILED(CoCreateGuid(&g))) return {};
  char text[40];
  // 36 is 32 hex digits plus four hyphens (8-4-4-4-12); any other length from snprintf yields an
  // empty string.
  int n = std::snprintf(text, sizeof(text), "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                        static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0],
                        g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                        g.Data4[7]);
  return n == 36 ? std::string(text, 36) : std::string();
}

std::string system_version_text() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion is looked up at run time and reports the actual system version, which
  // GetVersionEx may not report to applications without a compatibility manifest.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                  : nullptr;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // A missing export or a nonzero status falls back to "10.0".
  if (!fn || fn(&info) != 0) return "10.0";
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
         std::to_string(info.dwBuildNumber);
}

std::string user_locale_text() {
  wchar_t name[16] = {};
  // The 16-character buffer holds names such as "en-US"; a failed lookup or an empty conversion
  // falls back.
  if (GetUserDefaultLocaleName(name, 16) <= 0) return "zh-CN";
  std::string text = wide_to_utf8(name);
  return text.empty() ? "zh-CN" : text;
}

std::string build_check_request_json(const ClientInfo& client) {
  return build_check_request_json(client, system_version_text(), user_locale_text());
}

UpdateInfo check_for_update(const ClientInfo& client, int current_version_code,
                            const UpdateServiceSettings& settings) {
  UpdateInfo info;
  HttpResponse response = http_post_json(update_check_url(settings),
                                         build_check_request_json(client),
                                         utf8_to_wide(settings.api_key));
  // Status 0 means no status could be read, so the transport's own error text is shown.
  if (response.status == 0) {
    info.error = response.error;
    return info;
  }
  // Checks run in a fixed order: transport, then status, size and completeness, so a 500 with an
  // oversized body reports its HTTP code.
  if (response.status != 200) {
    info.error = L"HTTP " + std::to_wstring(response.status);
    return info;
  }
  if (response.too_large) {
    info.error = response.error;
    return info;
  }
  if (response.incomplete) {
    info.error = L"response incomplete";
    if (!response.error.empty()) info.error += L": " + response.error;
    return info;
  }
  info = parse_update_response(response.body, current_version_code);
  // An address the updater would refuse to fetch is no update at all: fail the check visibly.
  if (info.ok && !info.url.empty() && !is_acceptable_download_url(info.url, settings)) {
    UpdateInfo rejected;
    rejected.error = L"download URL rejected";
    return rejected;
  }
  return info;
}

UpdateServiceSettings load_update_service_settings(const wchar_t* settings_path) {
  UpdateServiceSettings settings;
  settings.api_key = kBuiltInApiKey;
  if (!settings_path || !*settings_path) return settings;
  wchar_t value[512] = {};
  // An empty default means a host or key left blank in the file also keeps the earlier value,
  // since only non-empty text overwrites.
  GetPrivateProfileStringW(L"update", L"host", L"", value, 512, settings_path);
  if (value[0]) settings.host = wide_to_utf8(value);
  value[0] = L'\0';
  GetPrivateProfileStringW(L"update", L"api_key", L"", value, 512, settings_path);
  if (value[0]) settings.api_key = wide_to_utf8(value);
  return settings;
}

}  // namespace updater
