// The DLL's decode entry points: which decoder a file goes to (by content, camera RAW by
// extension first), the decode itself, and filling the DecodeResult. Nothing thrown inside
// leaves these functions.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "decoder/decoder_internal.h"
#include "decoder/format_sniff.h"
#include "decoder/psd_decode.h"
#include "decoder/raw_decode.h"
#include "decoder/size_limits.h"
#include "decoder/talvo_decoder.h"
#include "decoder/vips_ops.h"
#include "decoder/wic_decode.h"
#include "decoder/win_file.h"

namespace tvdec {
namespace {

using vips::VImage;

// The preview display of the viewer takes images whose longer side exceeds this.
constexpr int kPreviewEdge = 2048;

// Relaxed load of the caller's flag; a null pointer means the decode cannot be cancelled.
bool is_cancelled(const int* cancel) { return cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0; }

// Truncates to cap - 1 bytes and always terminates, so cap must be at least 1; e.g. cap 8 with
// "failed:png" stores "failed:" and a NUL.
void copy_text(char* dst, size_t cap, const std::string& text) {
  const size_t n = std::min(cap - 1, text.size());
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

// The file's format and the reason when it cannot be read at all.
struct Sniffed {
  Format format = Format::Unknown;
  bool rawByName = false;
  const char* error = nullptr;
  bool refused = false;  // its header claims what the file cannot hold
};

// Only the first kSniffBytes are read: the format comes from those bytes, the raw flag from the
// name, and refused from the header claims without the PNG chunk walk. The error strings later
// become the decoder name.
Sniffed sniff(const wchar_t* path) {
  Sniffed s;
  std::vector<uint8_t> head;
  switch (read_head(path, kSniffBytes, &head)) {
    case OpenStatus::Ok: break;
    case OpenStatus::Missing: s.error = "error:missing"; return s;
    case OpenStatus::Directory: s.error = "error:directory"; return s;
    case OpenStatus::Empty: s.error = "error:empty"; return s;
    case OpenStatus::Unreadable: s.error = "error:unreadable"; return s;
  }
  s.format = sniff_format(head.data(), head.size());
  s.rawByName = has_raw_extension(path);
  s.refused = !claims_fit(path, s.format, /*walkPngChunks=*/false);
  return s;
}

bool is_vips_format(Format f) { return vips_loader(f) != nullptr; }

// Formats that nothing in this build decodes unless the system's imaging component has a codec.
bool wic_only(Format f) {
  return f == Format::Bmp || f == Format::Ico || f == Format::HeicHevc || f == Format::JpegXl || f == Format::Pdf ||
         f == Format::Eps || f == Format::Unknown;
}

// Success wins; a failure counts as Cancelled only when the caller saw the cancel flag.
Outcome from_render(bool ok, bool cancelled) { return ok ? Outcome::Ok : cancelled ? Outcome::Cancelled : Outcome::Failed; }

// The size is checked before any pixels are rendered into the mapping, and width and height are
// written only when the render succeeds.
Outcome render_display(const VImage& display, const int* cancel, Decoded* d) {
  if (!output_size_ok(display.width(), display.height())) return Outcome::TooLarge;
  bool cancelled = false;
  const bool ok = render_to_mapping(display, false, cancel, &d->pixels, &cancelled);
  if (ok) {
    d->width = display.width();
    d->height = display.height();
  }
  return from_render(ok, cancelled);
}

Outcome decode_vips(Format format, const wchar_t* path, const int* cancel, Decoded* d) {
  if (!vips_ready()) return Outcome::Failed;
  const std::string utf8 = to_utf8(path);
  LoadOptions load;
  load.sequential = true;
  VImage img = vips_open(format, utf8, load);
  // The name is set before the size check, so a TooLarge or failed outcome still reports the
  // loader.
  d->name = std::string("vips:") + vips_loader(format);
  if (!output_size_ok(img.width(), img.height())) return Outcome::TooLarge;
  if (img.bands() > kMaxBands) return Outcome::Failed;
  d->info = describe(img);
  const int orientation = orientation_of(img);
  // A format the viewer turns itself keeps its pixels and passes on the angle. Otherwise any
  // orientation but 1 reopens the file and autorot turns the pixels.
  if (viewer_turns_format(format)) {
    d->rotation = turn_degrees(orientation);
  } else if (orientation != 1) {
    // Turning needs whole columns, so this file is read with random access.
    load.sequential = false;
    img = vips_open(format, utf8, load).autorot();
  }
  return render_display(to_display(img, color_snapshot()), cancel, d);
}

Outcome decode_psd(const wchar_t* path, const int* cancel, Decoded* d) {
  if (!vips_ready()) return Outcome::Failed;
  d->name = "psd";
  VImage composite;
  switch (psd_load(path, cancel, &composite, &d->info)) {
    case PsdStatus::Ok: break;
    case PsdStatus::Cancelled: return Outcome::Cancelled;
    case PsdStatus::TooLarge: return Outcome::TooLarge;
    case PsdStatus::Unsupported: return Outcome::Unsupported;
    // Any other status is treated as a failure.
    default: return Outcome::Failed;
  }
  return render_display(to_display(composite, color_snapshot()), cancel, d);
}

Outcome decode_raw_full(const wchar_t* path, const int* cancel, Decoded* d,
                        DamagedRaw damaged = DamagedRaw::Decode) {
  d->name = "libraw";
  bool cancelled = false;
  const bool ok = raw_full(path, cancel, &d->pixels, &d->width, &d->height, &cancelled, damaged);
  // Info is fixed to 8-bit three-channel RGB whatever the result. The cancel flag is read again so
  // that a cancel the decode did not report still counts.
  d->info = {8, 3, "RGB"};
  return from_render(ok, cancelled || is_cancelled(cancel));
}

// The embedded preview first (marked as a RAW preview, turned by the viewer); a camera file
// without a usable one is demosaiced at once.
Outcome decode_raw(const wchar_t* path, const int* cancel, Decoded* d) {
  if (!vips_ready()) return Outcome::Failed;
  RawPreview preview;
  if (raw_preview(path, &preview)) {
    d->name = "libraw-preview";
    d->info = describe(preview.image);
    // Preview fields are set only on Ok. A Cancelled or TooLarge preview is returned as is, and
    // only a failed render falls back to demosaicing, after dropping the pixels it held;
    // decode_raw_full then replaces the name and info.
    const Outcome o = render_display(to_display(preview.image, color_snapshot()), cancel, d);
    if (o == Outcome::Ok) {
      d->rawPreview = true;
      d->rotation = preview.rotation;
      d->fullWidth = preview.fullWidth;
      d->fullHeight = preview.fullHeight;
    }
    if (o != Outcome::Failed) return o;
    d->pixels.reset();
  }
  return decode_raw_full(path, cancel, d);
}

Outcome decode_wic(const wchar_t* path, const int* cancel, Decoded* d) {
  d->name = "wic";
  bool cancelled = false;
  const bool ok = wic_full(path, cancel, &d->pixels, &d->width, &d->height, &d->info, &cancelled);
  return from_render(ok, cancelled);
}

Outcome decode_any(const Sniffed& s, const wchar_t* path, const int* cancel, Decoded* d) {
  // The order is RAW, PSD, libvips, then the imaging component. A RAW-named file whose RAW decode
  // fails starts again from a fresh Decoded when its content sniffed as another known format, e.g.
  // PSD.
  if (s.rawByName || s.format == Format::CameraRaw) {
    const Outcome o = decode_raw(path, cancel, d);
    if (o != Outcome::Failed || s.format == Format::CameraRaw || s.format == Format::Unknown) return o;
    *d = Decoded();  // a misnamed file: its content decides
  }
  if (s.format == Format::Psd) return decode_psd(path, cancel, d);
  if (is_vips_format(s.format)) {
    Outcome o = Outcome::Failed;
    // A libvips exception becomes a failure and its error buffer is cleared; only AVIF and HEIC
    // failures go on to the imaging component.
    try {
      o = decode_vips(s.format, path, cancel, d);
    } catch (const vips::VError&) {
      vips_forget_errors();
    }
    if (o != Outcome::Failed || (s.format != Format::Avif && s.format != Format::HeicHevc)) return o;
    *d = Decoded();  // a HEIF coding our libvips lacks: the system's codec may have it
  }
  if (wic_only(s.format) || s.format == Format::Avif || s.format == Format::HeicHevc) {
    const Outcome o = decode_wic(path, cancel, d);
    if (o == Outcome::Ok || o == Outcome::Cancelled) return o;
    // For a failure here, formats other than BMP and ICO report Unsupported, so the name reads
    // "unsupported:<format>"; BMP and ICO keep the Failed outcome.
    if (s.format != Format::Bmp && s.format != Format::Ico) return Outcome::Unsupported;
    return o;
  }
  // Formats that match none of the paths above fail.
  return Outcome::Failed;
}

Outcome thumb_any(const Sniffed& s, const wchar_t* path, int edge, Decoded* d) {
  if (!vips_ready()) return Outcome::Failed;
  const ColorSnapshot colour = color_snapshot();
  // Shrinks only when a side exceeds edge and fits both sides inside edge×edge without upscaling;
  // e.g. edge 256 turns 4000×3000 into 256×192. No cancel flag is passed on.
  auto finish = [&](VImage img) {
    if (img.width() > edge || img.height() > edge)
      img = img.thumbnail_image(edge, VImage::option()->set("height", edge)->set("size", VIPS_SIZE_DOWN));
    return render_display(img, nullptr, d);
  };
  if (s.rawByName || s.format == Format::CameraRaw) {
    RawPreview preview;
    if (raw_preview(path, &preview)) {
      d->name = "libraw-preview";
      d->info = describe(preview.image);
      VImage img = to_display(preview.image, colour);
      // The thumbnail carries no rotation for the viewer, so the preview is turned in pixels here;
      // any other angle leaves it unturned.
      if (preview.rotation == 90) img = img.rot90();
      if (preview.rotation == 180) img = img.rot180();
      if (preview.rotation == 270) img = img.rot270();
      return finish(img);
    }
    // A thumbnail of damaged raw data would be a black or garbled picture passed off as the
    // image; refused, Explorer keeps its generic icon.
    Decoded full;
    if (decode_raw_full(path, nullptr, &full, DamagedRaw::Refuse) == Outcome::Ok) {
      d->name = full.name;
      d->info = full.info;
      // The full decode yields BGRA bytes. Bands 2, 1 and 0 rebuild RGB tagged as sRGB, dropping
      // alpha. copy_memory gives the image its own pixels, because new_from_memory only wraps
      // full.pixels, which dies with this scope.
      VImage bgra = VImage::new_from_memory(full.pixels.data(), full.pixels.size(), full.width, full.height, 4,
                                            VIPS_FORMAT_UCHAR);
      VImage rgb = bgra[2].bandjoin(bgra[1]).bandjoin(bgra[0]).copy(
          VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
      return finish(rgb.copy_memory());
    }
    // A RAW-named file whose content is another known format falls through to that format's path.
    if (s.format == Format::CameraRaw || s.format == Format::Unknown) return Outcome::Failed;
  }
  if (s.format == Format::Psd) {
    d->name = "psd";
    VImage composite;
    if (psd_load(path, nullptr, &composite, &d->info) != PsdStatus::Ok) return Outcome::Failed;
    return finish(to_display(composite, colour));
  }
  if (is_vips_format(s.format)) {
    try {
      d->name = std::string("vips:") + vips_loader(s.format);
      const std::string utf8 = to_utf8(path);
      LoadOptions header;
      header.sequential = true;
      // The header open checks the band count before the thumbnail call opens the file again by
      // name. fail_on error makes damaged data throw instead of giving a partial picture.
      if (vips_open(s.format, utf8, header).bands() > kMaxBands) return Outcome::Failed;
      // Shrink on load (JPEG scale, pyramid page, WebP scale) and the EXIF turn.
      VImage img = VImage::thumbnail(utf8.c_str(), edge,
                                     VImage::option()->set("height", edge)->set("size", VIPS_SIZE_DOWN)->set("fail_on", VIPS_FAIL_ON_ERROR));
      d->info = describe(img);
      return render_display(to_display(img, colour), nullptr, d);
    } catch (const vips::VError&) {
      vips_forget_errors();
      // After a libvips exception only AVIF and HEIC go on to the imaging component.
      if (s.format != Format::Avif && s.format != Format::HeicHevc) return Outcome::Failed;
    }
  }
  d->name = "wic";
  if (wic_thumb(path, edge, &d->pixels, &d->width, &d->height, &d->info)) return Outcome::Ok;
  // A failed thumbnail from the imaging component is Unsupported for the formats only it handles
  // (apart from BMP and ICO) and Failed otherwise.
  return wic_only(s.format) && s.format != Format::Bmp && s.format != Format::Ico ? Outcome::Unsupported
                                                                                  : Outcome::Failed;
}

enum class Mode { File, Psd, Thumb };

// Returns 1 only with valid pixels in r. The result is initialised first, so every return leaves
// it defined, and at most 259 path characters are copied.
int run_decode(Mode mode, const wchar_t* path, int edge, DecodeResult* r, const int* cancel) {
  if (!r) return 0;
  tv_decode_result_init(r);
  LARGE_INTEGER freq{}, t0{}, t1{};
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (path) {
    const size_t n = std::min<size_t>(wcslen(path), 259);
    std::memcpy(r->path, path, n * sizeof(wchar_t));
  }
  Decoded d;
  Outcome outcome = Outcome::Failed;
  Sniffed s;
  try {
    // A null path is treated as a missing file.
    s = path ? sniff(path) : Sniffed{Format::Unknown, false, "error:missing"};
    if (s.error) {
      d.name = s.error;
    } else if (s.refused) {
      // A refused file opens no decoder and is later named "failed:<format>".
      outcome = Outcome::Failed;
    } else if (is_cancelled(cancel)) {
      outcome = Outcome::Cancelled;
    } else if (mode == Mode::Psd) {
      outcome = s.format == Format::Psd ? decode_psd(path, cancel, &d) : Outcome::Unsupported;
    } else if (mode == Mode::Thumb) {
      outcome = edge >= 1 ? thumb_any(s, path, edge, &d) : Outcome::Failed;
    } else {
      outcome = decode_any(s, path, cancel, &d);
    }
  } catch (...) {  // vips::VError, std::bad_alloc
    vips_forget_errors();
    outcome = Outcome::Failed;
  }
  // A cancel that arrives after a successful decode still turns it into Cancelled, and the pixels
  // are released below.
  if (outcome == Outcome::Ok && is_cancelled(cancel)) outcome = Outcome::Cancelled;
  QueryPerformanceCounter(&t1);
  // Milliseconds from the performance counter; a zero frequency yields 0 instead of a division by
  // zero.
  r->decodeMs = freq.QuadPart ? double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart) : 0.0;
  if (outcome != Outcome::Ok) {
    d.pixels.reset();
    switch (outcome) {
      case Outcome::Cancelled: d.name = "cancelled"; break;
      case Outcome::TooLarge: d.name = "too-large"; break;
      case Outcome::Unsupported: d.name = std::string("unsupported:") + format_name(s.format); break;
      default:
        // An error name from sniffing is kept as is. Otherwise "failed:" is prefixed to the
        // decoder's name, or to the format name when no decoder set one, e.g. "failed:psd".
        if (!s.error) d.name = "failed:" + (d.name.empty() ? std::string(format_name(s.format)) : d.name);
        break;
    }
    copy_text(r->decoderName, sizeof r->decoderName, d.name);
    return 0;
  }
  r->byteSize = d.pixels.size();
  // Ownership of the pixel mapping passes to the result; d no longer frees it.
  d.pixels.release(&r->pixels, &r->allocation);
  r->width = d.width;
  r->height = d.height;
  r->valid = 1;
  r->rawPreview = d.rawPreview ? 1 : 0;
  r->rotation = d.rotation;
  // Only a RAW preview reports the camera's full size; otherwise the decoded size is the full
  // size.
  r->fullWidth = d.fullWidth > 0 ? d.fullWidth : d.width;
  r->fullHeight = d.fullHeight > 0 ? d.fullHeight : d.height;
  // Thumbnails and RAW previews are never flagged. Other images are flagged only when the longer
  // side exceeds 2048, e.g. 4000×3000 gives 1.
  r->preview = mode != Mode::Thumb && !d.rawPreview && std::max(d.width, d.height) > kPreviewEdge ? 1 : 0;
  r->bitsPerSample = d.info.bitsPerSample;
  r->channels = d.info.channels;
  copy_text(r->decoderName, sizeof r->decoderName, d.name);
  copy_text(r->colorModel, sizeof r->colorModel, d.info.colorModel);
  return 1;
}

// Tries the RAW size first, then PSD, then the libvips header, then the imaging component.
// Orientations 5 to 8 include a quarter turn, so 4000×3000 with orientation 6 reports 3000×4000
// unless the viewer turns that format itself.
bool probe(const wchar_t* path, int* w, int* h) {
  const Sniffed s = sniff(path);
  if (s.error || s.refused) return false;
  if ((s.rawByName || s.format == Format::CameraRaw) && raw_size(path, w, h)) return true;
  if (s.format == Format::Psd) return psd_size(path, w, h);
  if (is_vips_format(s.format) && vips_ready()) {
    try {
      VImage img = vips_open(s.format, to_utf8(path), {});
      const bool swap = !viewer_turns_format(s.format) && orientation_of(img) >= 5;
      *w = swap ? img.height() : img.width();
      *h = swap ? img.width() : img.height();
      return *w > 0 && *h > 0;
    } catch (const vips::VError&) {
      vips_forget_errors();
      if (s.format != Format::Avif && s.format != Format::HeicHevc) return false;
    }
  }
  return wic_size(path, w, h);
}

// A RAW preview is turned and copied into memory before being wrapped, PSD wraps its composite,
// and libvips formats get a VipsDecoder. Anything left, or a libvips open that fails, goes to the
// imaging component.
std::unique_ptr<ImageDecoder> open_decoder(const wchar_t* path) {
  const Sniffed s = sniff(path);
  if (s.error || s.refused || !vips_ready()) return nullptr;
  if (s.rawByName || s.format == Format::CameraRaw) {
    RawPreview preview;
    if (raw_preview(path, &preview)) {
      VImage img = to_display(preview.image, color_snapshot());
      if (preview.rotation == 90) img = img.rot90();
      if (preview.rotation == 180) img = img.rot180();
      if (preview.rotation == 270) img = img.rot270();
      return vips_decoder_from_image(img.copy_memory(), "libraw-preview", describe(preview.image));
    }
    if (s.format == Format::CameraRaw || s.format == Format::Unknown) return nullptr;
  }
  if (s.format == Format::Psd) {
    VImage composite;
    SourceInfo info;
    if (psd_load(path, nullptr, &composite, &info) != PsdStatus::Ok) return nullptr;
    return vips_decoder_from_image(to_display(composite, color_snapshot()), "psd", info);
  }
  // The PNG chunk walk too: a file libvips refuses would go on to the imaging component.
  if (s.format == Format::Png && !claims_fit(path, s.format, /*walkPngChunks=*/true)) return nullptr;
  if (is_vips_format(s.format)) {
    auto decoder = std::make_unique<VipsDecoder>();
    if (decoder->open(path)) return decoder;
  }
  return wic_open_decoder(path);
}

}  // namespace
}  // namespace tvdec

extern "C" {

// Whole-file decode with no thumbnail edge; returns 1 on success and 0 otherwise.
int tv_decode_file(const wchar_t* path, DecodeResult* result, const int* cancel) {
  return tvdec::run_decode(tvdec::Mode::File, path, 0, result, cancel);
}

// Fails as Unsupported unless the content sniffs as PSD.
int tv_decode_psd(const wchar_t* path, DecodeResult* result, const int* cancel) {
  return tvdec::run_decode(tvdec::Mode::Psd, path, 0, result, cancel);
}

// An edge below 1 fails before any decoder runs.
int tv_decode_thumb(const wchar_t* path, int edge, DecodeResult* result, const int* cancel) {
  return tvdec::run_decode(tvdec::Mode::Thumb, path, edge, result, cancel);
}

int tv_probe(const wchar_t* path, int* width, int* height) {
  // The outputs are written only on success, so a failure leaves the caller's values untouched;
  // sizes below 1 count as failure.
  if (!path || !width || !height) return 0;
  int w = 0, h = 0;
  try {
    if (!tvdec::probe(path, &w, &h) || w < 1 || h < 1) return 0;
  } catch (...) {
    tvdec::vips_forget_errors();
    return 0;
  }
  *width = w;
  *height = h;
  return 1;
}

bool is_raw_file(const wchar_t* path) { return tvdec::has_raw_extension(path); }

bool raw_decode_full(const wchar_t* path, uint8_t** pixels, int* width, int* height, size_t* byteSize,
                     void** allocation) {
  // The same decode with no way to cancel it.
  return raw_decode_full_cancel(path, nullptr, pixels, width, height, byteSize, allocation);
}

bool raw_decode_full_cancel(const wchar_t* path, const int* cancel, uint8_t** pixels, int* width, int* height,
                            size_t* byteSize, void** allocation) {
  // The outputs are cleared before decoding, so every false return leaves nulls and zeros.
  // Cancellation is not reported apart from failure, and any exception becomes false.
  if (!path || !pixels || !width || !height || !byteSize || !allocation) return false;
  *pixels = nullptr;
  *allocation = nullptr;
  *width = *height = 0;
  *byteSize = 0;
  try {
    tvdec::MappedPixels out;
    int w = 0, h = 0;
    bool cancelled = false;
    if (!tvdec::raw_full(path, cancel, &out, &w, &h, &cancelled)) return false;
    *byteSize = size_t(out.size());
    out.release(pixels, allocation);
    *width = w;
    *height = h;
    return true;
  } catch (...) {
    return false;
  }
}

}  // extern "C"

std::unique_ptr<ImageDecoder> openImageDecoder(const wchar_t* path) {
  // A null path or any exception yields no decoder, and libvips errors are cleared.
  if (!path) return nullptr;
  try {
    return tvdec::open_decoder(path);
  } catch (...) {
    tvdec::vips_forget_errors();
    return nullptr;
  }
}
