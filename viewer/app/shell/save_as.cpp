#include "viewer/app/shell/save_as.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <vips/vips8>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/win/thread.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/shell/save_as_rules.h"

namespace {

bool confirm_with_box(const wchar_t* path) {
  wchar_t text[600];
  _snwprintf(text, 600, L"%ls 已存在。\n要替换它吗？", PathFindFileNameW(path));
  text[599] = L'\0';
  return MessageBoxW(g_main.hwnd, text, L"确认另存为", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool (*g_confirm)(const wchar_t*) = &confirm_with_box;

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A libvips message as UTF-16, without the line ends and NULs it may carry at its end.
std::wstring wide_message(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '\0' || s.back() == ' ')) s.pop_back();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), int(s.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), int(s.size()), out.data(), n);
  return out;
}

bool vips_ready() {
  static std::mutex mutex;
  static bool done = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (done) return true;
  if (VIPS_INIT("talvo-view-save") != 0) return false;
  // No operation cache: a file saved over and read again must be read anew.
  vips_cache_set_max(0);
  done = true;
  return true;
}

// Both paths name one existing file (compared by volume and file index, so other spellings of
// the same path count too).
bool same_file(const std::wstring& a, const std::wstring& b) {
  auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    win::UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && GetFileInformationByHandle(file.get(), info) != 0;
  };
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  if (!identity(a, &ia) || !identity(b, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

std::wstring unique_part() {
  static std::atomic<unsigned> counter{0};
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

// The finished temporary file takes the target's place; on failure it is removed and the target
// stays as it was.
bool replace_target(const std::wstring& temp, const std::wstring& target, std::wstring* error) {
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD code = GetLastError();
  DeleteFileW(temp.c_str());
  wchar_t text[64];
  _snwprintf(text, 64, L"无法替换目标文件 (err=%lu)", code);
  text[63] = L'\0';
  *error = text;
  return false;
}

vips::VImage rotated(vips::VImage image, int rotation) {
  switch (rotation) {
    case 90: return image.rot(VIPS_ANGLE_D90);
    case 180: return image.rot(VIPS_ANGLE_D180);
    case 270: return image.rot(VIPS_ANGLE_D270);
    default: return image;
  }
}

// Writes the image turned by `rotation`; the orientation tag goes, since the turn is now in the
// pixels (a reader would turn it again otherwise).
void write_image(vips::VImage image, int rotation, const std::wstring& path) {
  image = rotated(image, rotation).copy();
  image.remove(VIPS_META_ORIENTATION);
  const SaveEncoderOptions options = save_encoder_options(path);
  vips::VOption* o = vips::VImage::option();
  if (options.q > 0) o = o->set("Q", options.q);
  if (options.av1) o = o->set("compression", "av1");
  image.write_to_file(utf8(path).c_str(), o);
}

// From the file: JPEG pixels come as stored, and the view's rotation already holds their EXIF
// turn; every other format is shown upright, so its own orientation is applied first.
// Read top to bottom once, unless the picture turns: a turn reads it out of its order, which a
// sequential read cannot give past the few rows it keeps (a large picture then fails part way),
// so a turned one is opened for random access (libvips decodes a format that cannot seek into
// memory or, when large, a temporary file first).
void encode_from_file(const SaveJob& job, const std::wstring& temp) {
  const std::string source = utf8(job.srcPath);
  vips::VImage image =
      vips::VImage::new_from_file(source.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
  const char* loader = nullptr;
  const bool jpeg = vips_image_get_string(image.get_image(), "vips-loader", &loader) == 0 && loader &&
                    strcmp(loader, "jpegload") == 0;
  vips_error_clear();
  int orientation = 1;
  if (!jpeg && vips_image_get_typeof(image.get_image(), VIPS_META_ORIENTATION) != 0 &&
      vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &orientation) != 0) {
    vips_error_clear();
    orientation = 1;
  }
  const bool turns = (job.rotation == 90 || job.rotation == 180 || job.rotation == 270) || orientation > 1;
  if (turns) {
    image = vips::VImage::new_from_file(source.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_RANDOM));
  }
  if (!jpeg) image = image.autorot();
  write_image(image, job.rotation, temp);
}

void encode_from_pixels(const SaveJob& job, const std::wstring& temp) {
  const size_t count = size_t(job.width) * size_t(job.height);
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb[i * 3 + 0] = job.pixels[i * 4 + 2];
    rgb[i * 3 + 1] = job.pixels[i * 4 + 1];
    rgb[i * 3 + 2] = job.pixels[i * 4 + 0];
  }
  vips::VImage image =
      vips::VImage::new_from_memory_copy(rgb.data(), rgb.size(), job.width, job.height, 3, VIPS_FORMAT_UCHAR);
  write_image(image, job.rotation, temp);
}

void save_copy(const SaveJob& job, SaveResult* result) {
  if (same_file(job.srcPath, job.dstPath)) {
    result->ok = true;  // the file already is what was asked for
    return;
  }
  const std::wstring temp = save_temp_path(job.dstPath, unique_part());
  if (!CopyFileW(job.srcPath.c_str(), temp.c_str(), FALSE)) {
    const DWORD code = GetLastError();
    DeleteFileW(temp.c_str());
    wchar_t text[64];
    _snwprintf(text, 64, L"CopyFile 失败 (err=%lu)", code);
    text[63] = L'\0';
    result->errorText = text;
    return;
  }
  result->ok = replace_target(temp, job.dstPath, &result->errorText);
}

void save_encode(const SaveJob& job, SaveResult* result) {
  if (!vips_ready()) {
    result->errorText = L"vips 初始化失败";
    return;
  }
  const std::wstring temp = save_temp_path(job.dstPath, unique_part());
  std::wstring reason;
  try {
    encode_from_file(job, temp);
    result->ok = replace_target(temp, job.dstPath, &result->errorText);
    return;
  } catch (const vips::VError& e) {
    reason = wide_message(e.what());
  } catch (...) {
    reason = L"未知错误";
  }
  vips_error_clear();
  DeleteFileW(temp.c_str());
  // The shown pixels may be a preview and have lost their alpha: they never replace the source.
  if (!job.pixels || job.width < 1 || job.height < 1 || same_file(job.srcPath, job.dstPath)) {
    result->errorText = L"无法读取源文件：" + reason;
    return;
  }
  try {
    encode_from_pixels(job, temp);
    result->ok = replace_target(temp, job.dstPath, &result->errorText);
    return;
  } catch (const vips::VError& e) {
    result->errorText = wide_message(e.what());
    if (result->errorText.empty()) result->errorText = L"编码失败";
  } catch (...) {
    result->errorText = L"编码失败（未知错误）";
  }
  vips_error_clear();
  DeleteFileW(temp.c_str());
}

}  // namespace

void save_as_set_confirm(bool (*confirm)(const wchar_t*)) { g_confirm = confirm ? confirm : &confirm_with_box; }

SaveResult* save_run(const SaveJob& job) {
  auto* result = new SaveResult;
  result->savedPath = job.dstPath;
  if (job.copyOnly) save_copy(job, result);
  else save_encode(job, result);
  return result;
}

void save_worker(SaveJob* job, HWND window) {
  SaveResult* result = save_run(*job);
  if (!window || !PostMessageW(window, WM_SAVE_DONE, 0, reinterpret_cast<LPARAM>(result))) delete result;
  if (job->pixels) ui_image_free_pixels(job->pixels);
  delete job;
}

bool save_as_start(const wchar_t* source, const wchar_t* chosen_name, int filter_index) {
  if (!source || !*source || !chosen_name || !*chosen_name || !g_main.window) return false;
  const std::wstring source_extension = save_extension(source);
  const SaveFilters filters = save_filters(source_extension);
  const std::wstring final_name =
      name_with_save_extension(chosen_name, chosen_save_extension(filters, filter_index));
  // The dialog asked about the name it was given, not about the one the format made of it.
  if (final_name != chosen_name && GetFileAttributesW(final_name.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !g_confirm(final_name.c_str())) {
    return false;
  }
  const int rotation = g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0;
  auto job = std::make_unique<SaveJob>();
  job->srcPath = source;
  job->dstPath = final_name;
  job->copyOnly = save_is_copy(final_name, source_extension, rotation);
  if (!job->copyOnly && g_main.image_view) {
    job->rotation = rotation;
    void* pixels = nullptr;
    int width = 0, height = 0;
    if (ui_image_get_pixels(g_main.image_view, g_main.window, &pixels, &width, &height) && pixels) {
      job->pixels = static_cast<uint8_t*>(pixels);
      job->width = width;
      job->height = height;
    }
  }
  if (!job->copyOnly) ui_toast_ex(g_main.window, L"正在转换...", 30000, UI_TOAST_TOP, UI_TOAST_ICON_NONE);
  SaveJob* handed = job.get();
  const HWND window = g_main.hwnd;
  if (win::start_detached([handed, window] { save_worker(handed, window); })) {
    job.release();
    return true;
  }
  if (job->pixels) ui_image_free_pixels(job->pixels);
  auto result = new SaveResult;
  result->savedPath = job->dstPath;
  result->errorText = L"无法启动保存线程";
  on_save_done(0, reinterpret_cast<LPARAM>(result));
  return true;
}

void save_image_as(const wchar_t* path) {
  if (!path || !*path || !g_main.window) return;
  const std::wstring source = path;
  const std::wstring source_extension = save_extension(source);
  const SaveFilters filters = save_filters(source_extension);

  std::wstring folder = source;
  const size_t separator = folder.find_last_of(L"/\\");
  std::wstring name = separator == std::wstring::npos ? folder : folder.substr(separator + 1);
  folder.resize(separator == std::wstring::npos ? 0 : separator);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);

  wchar_t file[MAX_PATH] = {};
  wcsncpy(file, name.c_str(), MAX_PATH - 1);
  std::wstring filter_text = filters.text;
  if (filter_text.size() > 512) filter_text.resize(512);  // the list keeps its double NUL below
  filter_text.append(2, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = g_main.hwnd;
  ofn.lpstrFilter = filter_text.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = L"另存为";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameW(&ofn)) return;
  save_as_start(path, file, int(ofn.nFilterIndex));
}

void on_save_done(WPARAM, LPARAM lparam) {
  std::unique_ptr<SaveResult> result(reinterpret_cast<SaveResult*>(lparam));
  if (!result || !g_main.window) return;
  wchar_t text[320];
  if (result->ok) {
    _snwprintf(text, 320, L"已保存：%ls", PathFindFileNameW(result->savedPath.c_str()));
  } else {
    _snwprintf(text, 320, L"保存失败：%.255ls", result->errorText.c_str());
  }
  text[319] = L'\0';
  ui_toast_ex(g_main.window, text, result->ok ? 1800 : 2500, UI_TOAST_TOP,
              result->ok ? UI_TOAST_ICON_SUCCESS : UI_TOAST_ICON_ERROR);
}
