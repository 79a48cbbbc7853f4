/*
 * Turns a PSD or PSB file into a libvips image. The header is read and checked, the composite is
 * read into one glib block, and that block becomes an in-memory image tagged with its
 * interpretation and ICC profile. The source's depth, channel count and colour model go to
 * SourceInfo. psd_size reads only the header.
 */
#include "decoder/psd_decode.h"

#include <glib.h>

#include "decoder/size_limits.h"
#include "decoder/win_file.h"

namespace tvdec {

bool psd_size(const wchar_t* path, int* width, int* height) {
  WinFileSource file;
  PsdInfo info;
  if (!file.open(path) || psd_read_header(file, &info) != PsdStatus::Ok) return false;
  *width = info.width;
  *height = info.height;
  return true;
}

PsdStatus psd_load(const wchar_t* path, const int* cancel, vips::VImage* image, SourceInfo* out) {
  WinFileSource file;
  PsdInfo info;
  // A file that cannot be opened is reported as Corrupt.
  if (!file.open(path)) return PsdStatus::Corrupt;
  PsdStatus status = psd_read_header(file, &info);
  if (status != PsdStatus::Ok) return status;
  const uint64_t bytes = info.compositeBytes();
  // The header's sizes were checked; the block is still large, so it is asked for without
  // aborting when the system refuses.
  void* block = g_try_malloc(bytes);
  // An allocation the system refuses is reported as TooLarge, not as a crash.
  if (!block) return PsdStatus::TooLarge;
  status = psd_read_composite(file, info, static_cast<uint8_t*>(block), cancel);
  if (status != PsdStatus::Ok) {
    // The block is freed on every failed read, Cancelled included; on success libvips owns it.
    g_free(block);
    return status;
  }
  // psd_read_header admits only depths 8 and 16.
  const bool deep = info.depth == 16;
  VipsInterpretation interpretation;
  switch (info.mode) {
    case kPsdGrey: interpretation = deep ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W; break;
    case kPsdCmyk: interpretation = VIPS_INTERPRETATION_CMYK; break;
    // The header rejects every mode but grey, RGB and CMYK, so the default is RGB.
    default: interpretation = deep ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB; break;
  }
  // libvips frees the block with g_free when the image goes.
  vips::VImage composite = vips::VImage::new_from_memory_steal(block, bytes, info.width, info.height, info.bands(),
                                                               deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
  // Replaces the image with a copy that carries the interpretation, so colour management reads the
  // bands correctly.
  composite = composite.copy(vips::VImage::option()->set("interpretation", interpretation));
  if (!info.icc.empty())
    vips_image_set_blob_copy(composite.get_image(), VIPS_META_ICC_NAME, info.icc.data(), info.icc.size());
  *image = composite;
  out->bitsPerSample = info.depth;
  out->channels = info.fileChannels;
  out->colorModel = info.mode == kPsdGrey ? "Grey" : info.mode == kPsdCmyk ? "CMYK" : "RGB";
  // Example: CMYK with transparency is reported as "CMYKA".
  if (info.hasAlpha) out->colorModel += "A";
  return PsdStatus::Ok;
}

}  // namespace tvdec
