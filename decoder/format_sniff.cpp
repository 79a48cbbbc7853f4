/*
 * Classifies a file by its leading bytes. sniff_format tests fixed signatures in a set order, then
 * falls back to the brands of an ISO "ftyp" box and a text probe for SVG. Camera RAW files that
 * content alone cannot tell from TIFF are flagged by their path's extension instead. Every helper
 * bounds its reads by the byte count it is given, so a short buffer only fails to match and is
 * never read past.
 */
#include "decoder/format_sniff.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

namespace tvdec {
namespace {

// The length check comes first, so memcmp never reads past `n`; `len`, not a terminator, bounds
// the compare, so magic strings with embedded NUL bytes work.
bool starts(const uint8_t* b, size_t n, const char* magic, size_t len, size_t at = 0) {
  return n >= at + len && std::memcmp(b + at, magic, len) == 0;
}

// Big-endian 32-bit read; the caller must have at least 4 bytes at `p`.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// An ISO base media "ftyp" box: the major brand and the compatible brands decide.
Format sniff_ftyp(const uint8_t* b, size_t n) {
  const uint32_t box = be32(b);
  // The box size is clipped to the buffer, so brands are never read past `n`. A box size below 12
  // (0, say) stops the loop at once. Example: box 24 with n 1024 gives end 24, so brands are read
  // at 8, 16 and 20, and 12 is skipped.
  const size_t end = box < n ? box : n;
  bool av1 = false, hevc = false, crx = false;
  for (size_t at = 8; at + 4 <= end; at += 4) {
    if (at == 12) continue;  // minor version
    const char* brand = reinterpret_cast<const char*>(b + at);
    if (!std::memcmp(brand, "avif", 4) || !std::memcmp(brand, "avis", 4)) av1 = true;
    if (!std::memcmp(brand, "heic", 4) || !std::memcmp(brand, "heix", 4) || !std::memcmp(brand, "hevc", 4) ||
        !std::memcmp(brand, "hevx", 4) || !std::memcmp(brand, "heim", 4) || !std::memcmp(brand, "heis", 4))
      hevc = true;
    if (!std::memcmp(brand, "crx ", 4)) crx = true;
  }
  // Precedence: a "crx " brand wins over AV1, and AV1 wins over HEVC, so a box listing both "avif"
  // and "heic" yields Avif.
  if (crx) return Format::CameraRaw;
  if (av1) return Format::Avif;
  if (hevc) return Format::HeicHevc;
  // "mif1"/"msf1" alone: a HEIF container of unknown coding; libvips tries it first.
  if (starts(b, n, "mif1", 4, 8) || starts(b, n, "msf1", 4, 8)) return Format::Avif;
  return Format::Unknown;
}

bool looks_like_svg(const uint8_t* b, size_t n) {
  size_t i = 0;
  // Skips a UTF-8 byte order mark, then leading whitespace.
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) i = 3;
  while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  // The first visible byte must be '<'. "<svg" may then appear anywhere in the buffer, after an
  // XML declaration or comment, but only within the sniffed bytes.
  if (i >= n || b[i] != '<') return false;
  for (size_t j = i; j + 4 <= n; ++j)
    if (!std::memcmp(b + j, "<svg", 4)) return true;
  return false;
}

}  // namespace

Format sniff_format(const uint8_t* b, size_t n) {
  // Fewer than 2 bytes never match, and every later test may read b[0] and b[1].
  if (!b || n < 2) return Format::Unknown;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
  // A JPEG XL codestream also begins with 0xFF, but its second byte differs from JPEG's, so the
  // order of these tests does not matter between the two.
  if (b[0] == 0xFF && b[1] == 0x0A) return Format::JpegXl;
  if (starts(b, n, "\0\0\0\x0CJXL \r\n\x87\n", 12)) return Format::JpegXl;
  if (starts(b, n, "\x89PNG\r\n\x1a\n", 8)) return Format::Png;
  if (starts(b, n, "GIF87a", 6) || starts(b, n, "GIF89a", 6)) return Format::Gif;
  if (starts(b, n, "RIFF", 4) && starts(b, n, "WEBP", 4, 8)) return Format::WebP;
  // These RAW signatures are tested before TIFF. TIFF-based RAW files match the TIFF test below
  // and are told apart only by has_raw_extension.
  if (starts(b, n, "FUJIFILMCCD-RAW", 15) || starts(b, n, "FOVb", 4)) return Format::CameraRaw;
  if (starts(b, n, "IIRO", 4) || starts(b, n, "IIRS", 4) || starts(b, n, "MMOR", 4) || starts(b, n, "IIU\0", 4))
    return Format::CameraRaw;
  if (starts(b, n, "II*\0", 4) || starts(b, n, "MM\0*", 4) || starts(b, n, "II+\0", 4) || starts(b, n, "MM\0+", 4))
    return Format::Tiff;
  // Version byte 1 or 2: PSD or PSB.
  if (starts(b, n, "8BPS", 4) && n >= 6 && b[4] == 0 && (b[5] == 1 || b[5] == 2)) return Format::Psd;
  // Needs at least the 14 bytes of the BMP file header.
  if (starts(b, n, "BM", 2) && n >= 14) return Format::Bmp;
  // A zero reserved word, type 1 or 2 and a non-zero little-endian image count.
  if (n >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 && (b[4] | b[5]) != 0)
    return Format::Ico;
  // The box size comes first and "ftyp" sits at offset 4. Brands that decide nothing fall through
  // to the tests below.
  if (n >= 12 && starts(b, n, "ftyp", 4, 4)) {
    const Format f = sniff_ftyp(b, n);
    if (f != Format::Unknown) return f;
  }
  if (starts(b, n, "%PDF", 4)) return Format::Pdf;
  if (starts(b, n, "%!PS", 4) || starts(b, n, "\xC5\xD0\xD3\xC6", 4)) return Format::Eps;
  if (looks_like_svg(b, n)) return Format::Svg;
  return Format::Unknown;
}

const char* format_name(Format f) {
  switch (f) {
    case Format::Jpeg: return "jpeg";
    case Format::Png: return "png";
    case Format::Gif: return "gif";
    case Format::WebP: return "webp";
    case Format::Tiff: return "tiff";
    case Format::Avif: return "avif";
    case Format::HeicHevc: return "heic";
    case Format::Svg: return "svg";
    case Format::Bmp: return "bmp";
    case Format::Ico: return "ico";
    case Format::Psd: return "psd";
    case Format::JpegXl: return "jxl";
    case Format::Pdf: return "pdf";
    case Format::Eps: return "eps";
    case Format::CameraRaw: return "raw";
    case Format::Unknown: break;
  }
  return "unknown";
}

bool has_raw_extension(const wchar_t* path) {
  static const wchar_t* const kExt[] = {L"arw", L"cr2", L"cr3", L"nef", L"nrw", L"dng", L"raf",
                                        L"orf", L"rw2", L"pef", L"srw", L"x3f", L"raw", L"gpr"};
  if (!path) return false;
  const wchar_t* dot = nullptr;
  // The extension is what follows the last dot after the last path separator. "C:\a.cr2\file"
  // therefore has none, because the separator clears the dot.
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'.') dot = p;
    if (*p == L'\\' || *p == L'/') dot = nullptr;
  }
  if (!dot) return false;
  wchar_t ext[8] = {};
  size_t i = 0;
  for (const wchar_t* p = dot + 1; *p; ++p) {
    // ext holds at most 7 characters plus its terminator, so a longer extension is never a RAW
    // one.
    if (i >= 7) return false;
    ext[i++] = static_cast<wchar_t>(std::towlower(*p));
  }
  for (const wchar_t* e : kExt)
    if (std::wcscmp(ext, e) == 0) return true;
  return false;
}

// Only JPEG: for every other format the pixels are turned before they are handed over.
bool viewer_turns_format(Format format) { return format == Format::Jpeg; }

}  // namespace tvdec
