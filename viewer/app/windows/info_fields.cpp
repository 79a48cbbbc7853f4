/*
 * Holds the information window's field table and its text rules, with no Windows calls. kRows
 * gives each InfoField index its value label's markup id and its key label's language key, in enum
 * order. The formatters turn file sizes, exposures, apertures and similar values into display
 * text, and format1 builds every one-decimal number by hand with "." as the decimal point.
 */
#include "viewer/app/windows/info_fields.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

namespace {

struct FieldRow {
  const char* id;
  const char* key;
};

// The rows must keep the InfoField order, since the field number indexes them directly. The ids
// are those of the value labels in the information window's markup.
constexpr FieldRow kRows[kInfoFieldCount] = {
    {"v_name", "info_key_name"},   {"v_type", "info_key_type"},       {"v_size", "info_key_size"},
    {"v_dims", "info_key_dims"},   {"v_mtime", "info_key_mtime"},     {"v_dpix", "info_key_dpix"},
    {"v_dpiy", "info_key_dpiy"},   {"v_bpp", "info_key_bpp"},         {"v_date", "info_key_date"},
    {"v_make", "info_key_make"},   {"v_model", "info_key_model"},     {"v_lens", "info_key_lens"},
    {"v_fnum", "info_key_fnum"},   {"v_maxap", "info_key_maxap"},     {"v_expo", "info_key_expo"},
    {"v_expcomp", "info_key_expcomp"}, {"v_iso", "info_key_iso"},     {"v_focal", "info_key_focal"},
    {"v_meter", "info_key_meter"}, {"v_flash", "info_key_flash"},     {"v_wb", "info_key_wb"},
    {"v_prog", "info_key_prog"},
};

// Formats one number into a wide text without the C runtime's locale: the decimal point is always
// "." because the digits are formatted as narrow text with "C"-only conversions.
std::wstring widen(const char* text) {
  std::wstring out;
  // Each byte becomes one unit, which keeps the text only because format1 makes nothing but ASCII.
  for (const char* p = text; *p; ++p) out += wchar_t(static_cast<unsigned char>(*p));
  return out;
}

std::wstring format1(const char* format, double value) {
  char buf[64];
  // One decimal by hand so a locale with a decimal comma never reaches the text.
  const bool negative = value < 0;
  const double a = std::fabs(value);
  // Rounds half up on the magnitude: 1.25 gives 13 tenths, so "1.3". -0.04 rounds to 0 tenths, and
  // no minus sign is written, giving "0.0".
  long long tenths = static_cast<long long>(std::floor(a * 10.0 + 0.5));
  char number[40];
  snprintf(number, sizeof(number), "%s%lld.%lld", negative && tenths ? "-" : "", tenths / 10, tenths % 10);
  snprintf(buf, sizeof(buf), format, number);
  return widen(buf);
}

}  // namespace

// An index outside 0..kInfoFieldCount-1 gives an empty text.
const char* info_value_id(int field) { return field >= 0 && field < kInfoFieldCount ? kRows[field].id : ""; }
const char* info_label_key(int field) { return field >= 0 && field < kInfoFieldCount ? kRows[field].key : ""; }

std::wstring info_file_name(const std::wstring& path) {
  // A backslash is looked for first, so "C:\a/b.jpg" gives "a/b.jpg".
  size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) cut = path.rfind(L'/');
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Only the last dot counts: "x.tar.gz" gives "GZ", ".hidden" gives "HIDDEN", and "name." gives
// empty.
std::wstring info_file_type(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return {};
  std::wstring type = name.substr(dot + 1);
  for (wchar_t& c : type) c = static_cast<wchar_t>(std::towupper(c));
  return type;
}

std::wstring info_size_text(uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  // The limits are binary: 1536 bytes give "1.5 KB", exactly 1 GiB gives "1.0 GB", and 0 gives
  // "0.0 KB".
  if (bytes >= (1ULL << 30)) return format1("%s GB", b / 1073741824.0);
  if (bytes >= (1ULL << 20)) return format1("%s MB", b / 1048576.0);
  return format1("%s KB", b / 1024.0);
}

std::wstring info_shown_name(const std::wstring& name) {
  // The count is in UTF-16 units. A 36-unit name is shown whole, and a 37-unit one becomes 33
  // units plus "...", 36 in all.
  if (name.size() <= 36) return name;
  return name.substr(0, 33) + L"...";
}

std::wstring info_dims_text(int width, int height) {
  if (width < 1 || height < 1) return {};
  return std::to_wstring(width) + L" \u00D7 " + std::to_wstring(height);
}

std::wstring info_exposure_text(int64_t numerator, int64_t denominator) {
  if (numerator < 1 || denominator < 1) return {};
  // Integer division gives the shutter fraction: 10/1250 is "1/125s" and 3/1000 is "1/333s". From
  // one second up: 5/2 is "2.5s".
  if (numerator < denominator) return L"1/" + std::to_wstring(denominator / numerator) + L"s";
  return format1("%ss", static_cast<double>(numerator) / static_cast<double>(denominator));
}

std::wstring info_raw_exposure_text(double seconds) {
  // The negated test also turns NaN away. 0.004 s: 1/0.004 = 250, plus 0.5 cut to int gives
  // "1/250s".
  if (!(seconds > 0)) return {};
  if (seconds >= 1.0) return format1("%ss", seconds);
  return L"1/" + std::to_wstring(static_cast<int>(0.5 + 1.0 / seconds)) + L"s";
}

std::wstring info_fnumber_text(double f) { return format1("f/%s", f); }
// APEX 4 gives 2^2 = 4, "f/4.0"; APEX 3 gives 2^1.5 ≈ 2.83, "f/2.8".
std::wstring info_apex_aperture_text(double apex) { return info_fnumber_text(std::pow(2.0, apex / 2.0)); }
std::wstring info_focal_text(double mm) { return format1("%smm", mm); }
std::wstring info_bias_text(double ev) { return format1("%s EV", ev); }

std::wstring info_dpi_text(double dpi) {
  // Rounds half up to a whole number: 71.5 gives "72".
  return std::to_wstring(static_cast<long long>(std::floor(dpi + 0.5)));
}

// Mode 2 gives "info_meter_2"; callers show the raw number when the key is empty.
std::string info_meter_key(int64_t mode) {
  if (mode < 0 || mode > 6) return {};
  return "info_meter_" + std::to_string(mode);
}

std::string info_program_key(int64_t program) {
  if (program < 0 || program > 8) return {};
  return "info_prog_" + std::to_string(program);
}
