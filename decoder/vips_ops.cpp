#include "decoder/vips_ops.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "decoder/bgra_pack.h"
#include "decoder/size_limits.h"

namespace tvdec {

using vips::VImage;

bool vips_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    // A second vips_init in a process that already started libvips (the viewer does) is a no-op.
    ok = vips_init("talvo-decoder") == 0;
    if (!ok) vips_error_clear();
    // libvips' operation cache keeps recently loaded files open after their images are gone, so
    // the file the viewer shows could not be deleted or replaced and Explorer's thumbnail copies
    // would outlive their deletion. Every decode here opens its file once; nothing to reuse.
    if (ok) vips_cache_set_max(0);
  });
  return ok;
}

void vips_forget_errors() { vips_error_clear(); }

const char* vips_loader(Format format) {
  // Looking a type up before libvips has started finds nothing (and GLib complains): the first
  // call of a process, tv_probe or tv_decode_file alike, starts it here.
  if (!vips_ready()) return nullptr;
  const char* name = nullptr;
  switch (format) {
    case Format::Jpeg: name = "jpegload"; break;
    case Format::Png: name = "pngload"; break;
    case Format::Gif: name = "gifload"; break;
    case Format::WebP: name = "webpload"; break;
    case Format::Tiff: name = "tiffload"; break;
    case Format::Avif:
    case Format::HeicHevc: name = "heifload"; break;
    case Format::Svg: name = "svgload"; break;
    default: return nullptr;
  }
  return vips_type_find("VipsOperation", name) ? name : nullptr;
}

VImage vips_open(Format format, const std::string& path, const LoadOptions& o) {
  const char* loader = vips_loader(format);
  if (!loader) throw vips::VError("no libvips loader for this format");
  VImage out;
  auto* options = VImage::option()
                      ->set("filename", path.c_str())
                      ->set("out", &out)
                      ->set("access", o.sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM)
                      // A truncated file is a failure, not an image with a grey bottom.
                      ->set("fail_on", VIPS_FAIL_ON_ERROR);
  if (format == Format::Jpeg && o.jpegShrink > 1) options->set("shrink", o.jpegShrink);
  if ((format == Format::WebP || format == Format::Svg) && o.scale != 1.0) options->set("scale", o.scale);
  if (format == Format::Tiff && o.page > 0) options->set("page", o.page);
  VImage::call(loader, options);
  return out;
}

SourceInfo describe(const VImage& image) {
  SourceInfo info;
  info.channels = image.bands();
  switch (image.format()) {
    case VIPS_FORMAT_UCHAR: case VIPS_FORMAT_CHAR: info.bitsPerSample = 8; break;
    case VIPS_FORMAT_USHORT: case VIPS_FORMAT_SHORT: info.bitsPerSample = 16; break;
    case VIPS_FORMAT_DOUBLE: case VIPS_FORMAT_DPCOMPLEX: info.bitsPerSample = 64; break;
    default: info.bitsPerSample = 32; break;
  }
  // Palette and 1-bit images report their stored depth.
  if (image.get_typeof("bits-per-sample")) info.bitsPerSample = image.get_int("bits-per-sample");
  const bool alpha = vips_image_hasalpha(image.get_image());
  const char* base;
  switch (image.interpretation()) {
    case VIPS_INTERPRETATION_B_W: case VIPS_INTERPRETATION_GREY16: base = "Grey"; break;
    case VIPS_INTERPRETATION_CMYK: base = "CMYK"; break;
    case VIPS_INTERPRETATION_LAB: case VIPS_INTERPRETATION_LABS: base = "Lab"; break;
    case VIPS_INTERPRETATION_sRGB: case VIPS_INTERPRETATION_RGB16: case VIPS_INTERPRETATION_scRGB: base = "RGB"; break;
    default: base = info.channels <= 2 ? "Grey" : "RGB"; break;
  }
  info.colorModel = base;
  if (image.get_typeof("palette-bit-depth") || image.get_typeof("gif-palette")) info.colorModel = "Indexed";
  if (alpha) info.colorModel += "A";
  return info;
}

int orientation_of(const VImage& image) {
  if (!image.get_typeof(VIPS_META_ORIENTATION)) return 1;
  const int o = image.get_int(VIPS_META_ORIENTATION);
  return o >= 1 && o <= 8 ? o : 1;
}

int turn_degrees(int orientation) {
  switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0;
  }
}

VImage to_display(VImage x, const ColorSnapshot& colour, bool useEmbeddedProfile) {
  const bool icc = vips_icc_present() != 0;
  const bool embedded = x.get_typeof(VIPS_META_ICC_NAME) != 0;
  const VipsInterpretation guessed = vips_image_guess_interpretation(x.get_image());
  if (guessed != x.interpretation()) x = x.copy(VImage::option()->set("interpretation", guessed));
  if (icc && embedded && useEmbeddedProfile && colour.config.useImageIcc) {
    const char* target = colour.monitorProfile.empty() ? "srgb" : colour.monitorProfile.c_str();
    x = x.icc_transform(target, VImage::option()->set("embedded", true)->set("intent", VIPS_INTENT_RELATIVE));
  } else {
    if (embedded) {
      // The profile is ignored on request: CMYK then takes libvips' built-in profile.
      x = x.copy();
      x.remove(VIPS_META_ICC_NAME);
    }
    if (x.interpretation() != VIPS_INTERPRETATION_sRGB) x = x.colourspace(VIPS_INTERPRETATION_sRGB);
    if (icc && !colour.monitorProfile.empty())
      x = x.icc_transform(colour.monitorProfile.c_str(),
                          VImage::option()->set("input_profile", "srgb")->set("embedded", false));
  }
  if (x.format() != VIPS_FORMAT_UCHAR) x = x.cast(VIPS_FORMAT_UCHAR);
  if (x.bands() > 4) x = x.extract_band(0, VImage::option()->set("n", 4));
  return x;
}

namespace {

struct RenderJob {
  uint8_t* dst;
  size_t rowBytes;
  int bands;
  bool premultiplied;
  const int* cancel;
  bool cancelled = false;
};

// libvips calls this for each finished strip, top to bottom, on its write-behind thread while
// the next strip is computed, so packing overlaps decoding.
int write_strip(VipsRegion* region, VipsRect* area, void* user) {
  auto* job = static_cast<RenderJob*>(user);
  if (job->cancel && __atomic_load_n(job->cancel, __ATOMIC_RELAXED) != 0) {
    job->cancelled = true;
    return -1;
  }
  for (int y = area->top; y < area->top + area->height; ++y) {
    const auto* src = reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(region, area->left, y));
    pack_row_bgra(src, job->bands, job->premultiplied, area->width,
                  job->dst + size_t(y) * job->rowBytes + size_t(area->left) * 4);
  }
  return 0;
}

// What the progress signal watches: the caller's cancel value, and the image the pipeline reads
// from (may be null).
struct CancelWatch {
  const int* cancel;
  VipsImage* source;
};

// Asks libvips to stop computing as soon as the caller cancels, not only at the next strip. The
// source is stopped too: the work already handed to libvips' threads reads from it, and a
// reduced pass over a huge picture in strips has hundreds of megapixels of it under way.
void on_eval(VipsImage* image, VipsProgress*, void* user) {
  const auto* watch = static_cast<const CancelWatch*>(user);
  if (!watch->cancel || __atomic_load_n(watch->cancel, __ATOMIC_RELAXED) == 0) return;
  vips_image_set_kill(image, TRUE);
  if (watch->source) vips_image_set_kill(watch->source, TRUE);
}

// Asks libvips to stop computing `image` as soon as the caller cancels; 0 without a cancel value.
// `watch` outlives the computation.
gulong watch_cancel(VipsImage* image, const CancelWatch* watch) {
  if (!watch->cancel) return 0;
  vips_image_set_progress(image, TRUE);
  return g_signal_connect(image, "eval", G_CALLBACK(on_eval), const_cast<CancelWatch*>(watch));
}

// Three bands without alpha: the reorder to BGRA and the opaque alpha are part of the libvips
// pipeline, so its worker threads convert each tile as it is decoded and write it straight into
// `dst`, instead of one thread packing every strip after it. libvips' result code, -1 when the
// pipeline cannot be built.
int write_rgb_as_bgra(const VImage& image, uint8_t* dst, const CancelWatch* watch) {
  try {
    VImage bgra = VImage::bandjoin({image[2], image[1], image[0]}).bandjoin_const({255.0});
    if (bgra.format() != VIPS_FORMAT_UCHAR) bgra = bgra.cast(VIPS_FORMAT_UCHAR);
    VipsImage* target =
        vips_image_new_from_memory(dst, bgra_bytes(image.width(), image.height()), image.width(), image.height(), 4,
                                   VIPS_FORMAT_UCHAR);
    if (!target) return -1;
    watch_cancel(target, watch);
    const int rc = vips_image_write(bgra.get_image(), target);
    g_object_unref(target);
    return rc;
  } catch (const vips::VError&) {
    return -1;
  }
}

}  // namespace

bool render_bgra_here(const VImage& image, bool premultiplied, uint8_t* dst, const int* cancel, int bandRows) {
  if (image.format() != VIPS_FORMAT_UCHAR || image.bands() < 1 || image.bands() > 4) return false;
  const auto stopped = [cancel] { return cancel && __atomic_load_n(cancel, __ATOMIC_SEQ_CST) != 0; };
  if (stopped()) return false;
  VipsRegion* region = vips_region_new(image.get_image());
  if (!region) return false;
  const int height = image.height();
  const int band = cancel && bandRows > 0 ? bandRows : height;
  const size_t rowBytes = size_t(image.width()) * 4;
  bool ok = true;
  for (int top = 0; ok && top < height; top += band) {
    if (top > 0 && stopped()) {
      ok = false;
      break;
    }
    VipsRect rows{0, top, image.width(), std::min(band, height - top)};
    ok = vips_region_prepare(region, &rows) == 0;
    if (!ok) {
      vips_error_clear();
      break;
    }
    for (int y = rows.top; y < rows.top + rows.height; ++y)
      pack_row_bgra(reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(region, 0, y)), image.bands(), premultiplied,
                    image.width(), dst + size_t(y) * rowBytes);
  }
  g_object_unref(region);
  return ok && !stopped();
}

bool render_bgra(const VImage& image, bool premultiplied, uint8_t* dst, const int* cancel, bool* cancelled,
                 VipsImage* source) {
  if (cancelled) *cancelled = false;
  if (image.format() != VIPS_FORMAT_UCHAR || image.bands() < 1 || image.bands() > 4) return false;
  const CancelWatch watch{cancel, source};
  bool packerStopped = false;
  int rc;
  if (image.bands() == 3) {
    rc = write_rgb_as_bgra(image, dst, &watch);
  } else {
    // A private copy, so the kill flag and progress signal never touch an image others share.
    VImage own = image.copy();
    RenderJob job{dst, size_t(own.width()) * 4, own.bands(), premultiplied, cancel};
    const gulong handler = watch_cancel(own.get_image(), &watch);
    rc = vips_sink_disc(own.get_image(), write_strip, &job);
    if (handler) g_signal_handler_disconnect(own.get_image(), handler);
    packerStopped = job.cancelled;
  }
  const bool stopped = packerStopped || (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0);
  if (cancelled) *cancelled = stopped;
  if (rc != 0 || stopped) {
    vips_error_clear();
    return false;
  }
  return true;
}

namespace {

// Commits the pages of a fresh mapping ahead of the decoder. The first touch of each page is
// costly: on some virtual machines about 12 microseconds a page, with or without Wine (a
// 24-megapixel image has 23,000 pages), which is about as long, page for page, as decoding the
// JPEG that fills them. Several threads take 1 MiB chunks top-down from one cursor, so the
// commits stay ahead of the strips as long as some cores are free.
class PageToucher {
 public:
  PageToucher(uint8_t* data, uint64_t size) : data_(data), size_(size) {
    for (int i = 0; i < threads_for_machine(); ++i) threads_.emplace_back([this] { run(); });
  }
  ~PageToucher() {
    stop_.store(true);
    for (auto& t : threads_) t.join();
  }

 private:
  // On two cores a second toucher took time from the decode itself (1.2x against 1.3x the bare
  // libvips decode); on eight, four keep ahead where two did not (0.94 to 1.01x the bare decode
  // against 1.07 to 1.11x).
  static int threads_for_machine() { return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)); }
  void run() {
    constexpr uint64_t kPage = 4096, kChunk = uint64_t{1} << 20;
    for (;;) {
      const uint64_t begin = next_.fetch_add(kChunk);
      if (begin >= size_ || stop_.load(std::memory_order_relaxed)) return;
      const uint64_t end = std::min(size_, begin + kChunk);
      for (uint64_t at = begin; at < end; at += kPage)
        // An atomic add of zero commits the page without ever overwriting what the decoder
        // may already have written there.
        __atomic_fetch_add(data_ + at, uint8_t{0}, __ATOMIC_RELAXED);
    }
  }
  uint8_t* data_;
  uint64_t size_;
  std::atomic<uint64_t> next_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace

bool render_to_mapping(const VImage& image, bool premultiplied, const int* cancel, MappedPixels* out,
                       bool* cancelled) {
  if (cancelled) *cancelled = false;
  if (!output_size_ok(image.width(), image.height())) return false;
  if (!out->allocate(bgra_bytes(image.width(), image.height()))) return false;
  bool ok;
  {
    std::optional<PageToucher> toucher;
    if (out->size() >= (uint64_t{16} << 20)) toucher.emplace(out->data(), out->size());
    ok = render_bgra(image, premultiplied, out->data(), cancel, cancelled);
  }
  if (!ok) {
    out->reset();
    return false;
  }
  return true;
}

bool render_into_mapping(const VImage& image, bool premultiplied, uint8_t* dst, uint64_t size, const int* cancel) {
  if (!dst || size < bgra_bytes(image.width(), image.height())) return false;
  std::optional<PageToucher> toucher;
  if (size >= (uint64_t{16} << 20)) toucher.emplace(dst, size);
  return render_bgra(image, premultiplied, dst, cancel, nullptr);
}

}  // namespace tvdec
