// The information window's 22 fields: their order, markup ids and label keys, and the texts they
// are shown as (name cut, type, file size, exposure, f-numbers...). Pure text rules with no
// Windows calls, shared by the reader thread (info_reader.*) and the window (info_window.*).
#pragma once

#include <cstdint>
#include <string>

enum InfoField : int {
  kInfoName = 0,
  kInfoType,
  kInfoSize,
  kInfoDims,
  kInfoMtime,
  kInfoDpiX,
  kInfoDpiY,
  kInfoBpp,
  kInfoDate,
  kInfoMake,
  kInfoModel,
  kInfoLens,
  kInfoFNumber,
  kInfoMaxAperture,
  kInfoExposure,
  kInfoExpComp,
  kInfoIso,
  kInfoFocal,
  kInfoMetering,
  kInfoFlash,
  kInfoWhiteBalance,
  kInfoProgram,
  kInfoFieldCount
};

// The value label's markup id and the key label's language key of each field.
const char* info_value_id(int field);
const char* info_label_key(int field);

// The file name of a path: after its last "\", else after its last "/", else the whole path.
std::wstring info_file_name(const std::wstring& path);
// The extension of a file name without its dot, upper-cased; empty without a ".".
std::wstring info_file_type(const std::wstring& name);
// "%.1f GB" / "%.1f MB" / "%.1f KB" by the size's magnitude.
std::wstring info_size_text(uint64_t bytes);
// A name longer than 36 units: its first 33 and "...".
std::wstring info_shown_name(const std::wstring& name);
// "%d × %d"; empty when either side is below 1.
std::wstring info_dims_text(int width, int height);
// EXIF exposure time n/d: "1/%lds" below one second, else "%.1fs"; empty when n or d is below 1.
std::wstring info_exposure_text(int64_t numerator, int64_t denominator);
// LibRaw shutter seconds: "%.1fs" from one second, else "1/%ds" of 0.5 + 1/s; empty at 0 or less.
std::wstring info_raw_exposure_text(double seconds);
// "f/%.1f"; the APEX form converts a first to the f-number 2^(a/2).
std::wstring info_fnumber_text(double f);
std::wstring info_apex_aperture_text(double apex);
// "%.1fmm", "%.1f EV", "%.0f".
std::wstring info_focal_text(double mm);
std::wstring info_bias_text(double ev);
std::wstring info_dpi_text(double dpi);
// The language key of an EXIF metering mode 0..6 or exposure program 0..8; empty outside.
std::string info_meter_key(int64_t mode);
std::string info_program_key(int64_t program);
