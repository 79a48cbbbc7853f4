/*
 * Gathers the info texts for one file: name, type, size and modification time from the path and
 * the file attributes; then the EXIF rows, read by Exiv2 from the whole file's bytes; then, for
 * raw files, LibRaw fills only the rows still empty. The result goes to the UI through g_result.
 * info_begin_request raises the request number and clears done. read_image_info stores its texts
 * and sets done only if its number is still the newest, and the UI polls info_result_done, then
 * copies the texts out with info_take_result.
 */
#include "viewer/app/windows/info_reader.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "decoder/libraw_import.h"
#include "decoder/talvo_decoder.h"
#include "shared/win/unique_handle.h"
#include "viewer/app/text/language_table.h"
#include "viewer/pipeline/file_holds.h"

namespace {

constexpr DWORD kMaxExifFileBytes = 268435455;  // one byte less than 256 MiB

// The mutex guards texts and request. done is atomic so polling needs no lock, and it is set to 1
// only after the newest request's texts are stored.
struct InfoResult {
  std::mutex mutex;
  InfoTexts texts;      // guarded by mutex
  uint32_t request = 0;  // the newest request; guarded by mutex
  std::atomic<int> done{0};
};

InfoResult g_result;

// Converts the UTC file time to the local time zone, then formats it as "YYYY-MM-DD hh:mm:ss". If
// either conversion fails, the text is empty.
std::wstring local_time_text(const FILETIME& ft) {
  SYSTEMTIME utc, local;
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return {};
  wchar_t buf[32];
  swprintf(buf, 32, L"%04d-%02d-%02d %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay, local.wHour,
           local.wMinute, local.wSecond);
  return buf;
}

// An empty file or one above kMaxExifFileBytes is not read, so it gets no EXIF rows. The file is
// read in one call, and a short read counts as failure and clears the bytes.
bool read_whole_file(const std::wstring& path, std::vector<uint8_t>& bytes) {
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  bool ok = false;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart >= 1 && size.QuadPart <= kMaxExifFileBytes) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    if (!ok) bytes.clear();
  }
  return ok;
}

// ---- EXIF ----

Exiv2::ExifData::const_iterator find_exif(const Exiv2::ExifData& exif, const char* key) {
  return exif.findKey(Exiv2::ExifKey(key));
}

// Exiv2's printed form is used, the interpreted text rather than the raw value. A missing,
// valueless or empty entry leaves the row as it was.
void read_exif_text(const Exiv2::ExifData& exif, const char* key, std::wstring& row) {
  const auto it = find_exif(exif, key);
  if (it == exif.end() || it->count() < 1) return;
  const std::string printed = it->print(&exif);
  if (!printed.empty()) row = utf8_to_wide(printed);
}

// A missing entry or a zero denominator gives 0, which callers treat as absent through their "> 0"
// tests.
double read_exif_rational(const Exiv2::ExifData& exif, const char* key) {
  const auto it = find_exif(exif, key);
  if (it == exif.end() || it->count() < 1) return 0.0;
  const Exiv2::Rational r = it->toRational(0);
  if (r.second == 0) return 0.0;
  return static_cast<double>(r.first) / static_cast<double>(r.second);
}

// True whenever the key exists; the first component is stored.
bool read_exif_integer(const Exiv2::ExifData& exif, const char* key, int64_t* value) {
  const auto it = find_exif(exif, key);
  if (it == exif.end()) return false;
  *value = static_cast<int64_t>(it->toLong(0));
  return true;
}

// Bits per pixel is the first sample's bits times the sample count, so 8,8,8 gives 24.
// LensSpecification is read only when LensModel left the row empty. The exposure bias is shown
// whenever the tag exists, 0 as "0.0 EV". Flash looks only at bit 0, and white balance 0 is auto
// with anything else manual. Metering and program codes outside the known keys show as numbers.
void fill_exif_rows(const std::vector<uint8_t>& bytes, InfoTexts& out) {
  std::wstring* row = out.field;
  try {
    auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
    if (!image.get()) return;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const double dpix = read_exif_rational(exif, "Exif.Image.XResolution");
    if (dpix > 0) row[kInfoDpiX] = info_dpi_text(dpix);
    const double dpiy = read_exif_rational(exif, "Exif.Image.YResolution");
    if (dpiy > 0) row[kInfoDpiY] = info_dpi_text(dpiy);
    const auto bps = find_exif(exif, "Exif.Image.BitsPerSample");
    if (bps != exif.end() && bps->count() >= 1) {
      row[kInfoBpp] = std::to_wstring(static_cast<long long>(bps->toLong(0)) * static_cast<long long>(bps->count()));
    }
    read_exif_text(exif, "Exif.Photo.DateTimeOriginal", row[kInfoDate]);
    read_exif_text(exif, "Exif.Image.Make", row[kInfoMake]);
    read_exif_text(exif, "Exif.Image.Model", row[kInfoModel]);
    read_exif_text(exif, "Exif.Photo.LensModel", row[kInfoLens]);
    if (row[kInfoLens].empty()) read_exif_text(exif, "Exif.Photo.LensSpecification", row[kInfoLens]);
    const double fnum = read_exif_rational(exif, "Exif.Photo.FNumber");
    if (fnum > 0) row[kInfoFNumber] = info_fnumber_text(fnum);
    const double maxap = read_exif_rational(exif, "Exif.Photo.MaxApertureValue");
    if (maxap > 0) row[kInfoMaxAperture] = info_apex_aperture_text(maxap);
    const auto expo = find_exif(exif, "Exif.Photo.ExposureTime");
    if (expo != exif.end() && expo->count() >= 1) {
      const Exiv2::Rational r = expo->toRational(0);
      row[kInfoExposure] = info_exposure_text(r.first, r.second);
    }
    const auto bias = find_exif(exif, "Exif.Photo.ExposureBiasValue");
    if (bias != exif.end()) row[kInfoExpComp] = info_bias_text(read_exif_rational(exif, "Exif.Photo.ExposureBiasValue"));
    int64_t v = 0;
    if (read_exif_integer(exif, "Exif.Photo.ISOSpeedRatings", &v)) row[kInfoIso] = std::to_wstring(v);
    const double focal = read_exif_rational(exif, "Exif.Photo.FocalLength");
    if (focal > 0) row[kInfoFocal] = info_focal_text(focal);
    if (read_exif_integer(exif, "Exif.Photo.MeteringMode", &v)) {
      const std::string key = info_meter_key(v);
      row[kInfoMetering] = key.empty() ? std::to_wstring(v) : std::wstring(tr(key.c_str()));
    }
    if (read_exif_integer(exif, "Exif.Photo.Flash", &v)) row[kInfoFlash] = tr(v & 1 ? "info_flash_yes" : "info_flash_no");
    if (read_exif_integer(exif, "Exif.Photo.WhiteBalance", &v)) row[kInfoWhiteBalance] = tr(v ? "info_wb_manual" : "info_wb_auto");
    if (read_exif_integer(exif, "Exif.Photo.ExposureProgram", &v)) {
      const std::string key = info_program_key(v);
      row[kInfoProgram] = key.empty() ? std::to_wstring(v) : std::wstring(tr(key.c_str()));
    }
  } catch (...) {
    // Exiv2 does not know the bytes or failed on them: the rows filled so far stay.
  }
}

// ---- RAW ----

void set_if_empty(std::wstring& row, const std::wstring& value) {
  // Raw values only fill gaps, so a row set from EXIF always wins.
  if (row.empty()) row = value;
}

// The nothrow allocation makes a failed allocation skip the raw rows. open_file parses the
// metadata without unpacking the image. The date uses ":" between date parts like the EXIF form.
// iso_speed is tried before real_ISO, so real_ISO is used only when the first gave nothing. The
// range checks match info_meter_key and info_program_key, so the keys passed to tr are never
// empty.
void fill_raw_rows(const std::wstring& path, InfoTexts& out) {
  std::wstring* row = out.field;
  std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(0));
  if (!raw) return;
  if (raw->open_file(path.c_str()) == LIBRAW_SUCCESS) {
    const libraw_iparams_t& id = raw->imgdata.idata;
    const libraw_imgother_t& other = raw->imgdata.other;
    const libraw_lensinfo_t& lens = raw->imgdata.lens;
    if (id.make[0]) set_if_empty(row[kInfoMake], utf8_to_wide(id.make));
    if (id.model[0]) set_if_empty(row[kInfoModel], utf8_to_wide(id.model));
    if (lens.Lens[0]) set_if_empty(row[kInfoLens], utf8_to_wide(lens.Lens));
    if (other.iso_speed > 0) set_if_empty(row[kInfoIso], std::to_wstring(static_cast<int>(other.iso_speed)));
    if (other.aperture > 0) set_if_empty(row[kInfoFNumber], info_fnumber_text(other.aperture));
    if (other.focal_len > 0) set_if_empty(row[kInfoFocal], info_focal_text(other.focal_len));
    if (other.shutter > 0) set_if_empty(row[kInfoExposure], info_raw_exposure_text(other.shutter));
    if (other.timestamp > 0) {
      const time_t stamp = other.timestamp;
      if (const struct tm* t = localtime(&stamp)) {
        wchar_t buf[32];
        swprintf(buf, 32, L"%04d:%02d:%02d %02d:%02d:%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                 t->tm_hour, t->tm_min, t->tm_sec);
        set_if_empty(row[kInfoDate], buf);
      }
    }
    const float real_iso = raw->imgdata.makernotes.common.real_ISO;
    if (real_iso > 0) set_if_empty(row[kInfoIso], std::to_wstring(static_cast<int>(real_iso)));
    const auto& shoot = raw->imgdata.shootinginfo;
    if (shoot.MeteringMode >= 0 && shoot.MeteringMode <= 6) {
      set_if_empty(row[kInfoMetering], tr(info_meter_key(shoot.MeteringMode).c_str()));
    }
    if (shoot.ExposureProgram >= 0 && shoot.ExposureProgram <= 8) {
      set_if_empty(row[kInfoProgram], tr(info_program_key(shoot.ExposureProgram).c_str()));
    }
  }
  raw->recycle();
}

}  // namespace

// Two passes: the first measures, the second converts into a string of exactly that size. Empty
// input or a failed measure gives an empty string.
std::wstring utf8_to_wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Clears done under the lock and returns the new number for read_image_info. An earlier read still
// running then fails its request check.
uint32_t info_begin_request() {
  std::lock_guard<std::mutex> lock(g_result.mutex);
  g_result.done.store(0);
  return ++g_result.request;
}

bool info_result_done() { return g_result.done.load() == 1; }

// Returns a copy made under the lock, so the reader can replace the texts afterwards.
InfoTexts info_take_result() {
  std::lock_guard<std::mutex> lock(g_result.mutex);
  return g_result.texts;
}

// The type comes from the name's extension, not from the bytes. EXIF runs before the raw rows, so
// the raw reader sees which rows are already filled.
InfoTexts collect_image_info(const std::wstring& path) {
  InfoTexts out;
  out.field[kInfoName] = info_file_name(path);
  out.field[kInfoType] = info_file_type(out.field[kInfoName]);
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
    const uint64_t size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    out.field[kInfoSize] = info_size_text(size);
    out.field[kInfoMtime] = local_time_text(attributes.ftLastWriteTime);
  }
  std::vector<uint8_t> bytes;
  if (read_whole_file(path, bytes)) fill_exif_rows(bytes, out);
  if (is_raw_file(path.c_str())) fill_raw_rows(path, out);
  return out;
}

void read_image_info(std::wstring path, uint32_t request, FileHold hold) {
  // A delete waits for this read to let go of the file.
  file_reader_started(FileReader::Info, path, nullptr);
  InfoTexts texts = collect_image_info(path);
  // The hold is let go as soon as the file is no longer read, before waiting on the result lock.
  hold.release();
  std::lock_guard<std::mutex> lock(g_result.mutex);
  // An abandoned read drops its texts and leaves done as the newer request set it.
  if (request != g_result.request) return;  // a newer refresh abandoned this read
  g_result.texts = std::move(texts);
  g_result.done.store(1);
}
