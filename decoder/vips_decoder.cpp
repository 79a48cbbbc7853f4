// VipsDecoder: region reads over a reduced level of the image (TIFF pyramid page, JPEG
// shrink-on-load, WebP/SVG render scale), opened once per level and kept while the decoder
// lives; and the top-down strip pass of openSequential.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decoder/decoder_internal.h"
#include "decoder/image_decoder.h"
#include "decoder/size_limits.h"
#include "decoder/vips_ops.h"
#include "decoder/win_file.h"

using vips::VImage;

ImageDecoder::~ImageDecoder() = default;

struct VipsDecoderState {
  tvdec::Format format = tvdec::Format::Unknown;
  std::string path;  // UTF-8, for libvips
  int width = 0, height = 0;  // as presented (upright unless the format is JPEG)
  int orientation = 1;
  bool turn = false;  // presented upright by turning the stored image
  std::string name;
  tvdec::SourceInfo info;
  tvdec::ColorSnapshot colour;
  struct Page {
    int page, width, height;
  };
  std::vector<Page> pages;        // TIFF reduced levels, largest first, page 0 included
  bool tiled = false;             // a TIFF whose reads decode only the tiles they cover
  std::map<int, VImage> levels;   // display-ready level images by level key
  bool fromMemory = false;        // levels[1] is the whole image, already display-ready
  VImage sequential;              // openSequential's image
  const int* cancel = nullptr;    // the caller's flag that stops a region read midway
};

namespace tvdec {
namespace {

constexpr int kMaxPages = 64;

struct LevelChoice {
  int key = 1;        // page for TIFF, reduction factor otherwise
  double factor = 1;  // presented size / level size, approximately
  LoadOptions load;
};

LevelChoice choose_level(const VipsDecoderState& s, double shrink) {
  LevelChoice c;
  if (s.format == Format::Tiff && !s.pages.empty()) {
    for (const auto& p : s.pages) {
      const double f = double(s.pages[0].width) / p.width;
      if (f <= shrink * 1.0001) {
        c.key = p.page;
        c.factor = f;
        c.load.page = p.page;
      }
    }
    return c;
  }
  int f = 1;
  const int maxFactor = s.format == Format::Jpeg ? 8 : (s.format == Format::WebP || s.format == Format::Svg) ? 64 : 1;
  while (f * 2 <= maxFactor && f * 2 <= shrink * 1.0001) f *= 2;
  c.key = f;
  c.factor = f;
  if (s.format == Format::Jpeg) c.load.jpegShrink = f;
  if (s.format == Format::WebP || s.format == Format::Svg) c.load.scale = 1.0 / f;
  return c;
}

// Above this many pixels libvips keeps a randomly read level decoded in a temporary file.
constexpr double kDiscLevelPixels = 32.0 * 1024 * 1024;

// The level image, display-ready and upright. Levels too big to hold decoded are read
// sequentially (bounded memory, rows above the region decoded and dropped) and not kept; so is a
// large level read whole in one top-down pass (`topDown`), which random access would first decode
// into a temporary file of its full size.
VImage level_image(VipsDecoderState& s, const LevelChoice& c, bool topDown, bool* cached) {
  auto it = s.levels.find(c.key);
  if (it != s.levels.end()) {
    *cached = true;
    return it->second;
  }
  const double pixels = double(s.width) / c.factor * (double(s.height) / c.factor);
  // A tiled TIFF reads its tiles where they lie; a TIFF in strips and every other format decode a
  // whole level on the first random access, into a temporary file when it is large. A whole level
  // read once from the top needs none of that, whatever the format. The full-size page of a tiled
  // TIFF is read at random even then: libvips' threads each decode tiles of their own, where a
  // top-down read hands them rows in order (a 1:8 pass over 1.25 gigapixels took 9.2 s so, 6.4 s
  // at random).
  const bool tiledPage = s.format == Format::Tiff && s.tiled && c.load.page <= 0;
  const bool wholeTopDown = topDown && !s.turn && pixels > kDiscLevelPixels && !tiledPage;
  const bool randomOk = !wholeTopDown && (s.format == Format::Tiff || pixels <= double(kMaxOutputPixels));
  LoadOptions load = c.load;
  load.sequential = !randomOk;
  if (load.sequential && s.turn) throw vips::VError("turned level too large to read");
  VImage img = vips_open(s.format, s.path, load);
  if (s.turn) img = img.autorot();
  img = to_display(img, s.colour);
  *cached = !load.sequential;
  if (*cached) s.levels[c.key] = img;
  return img;
}

bool fill_common(VipsDecoderState& s, Format format, const wchar_t* path, const VImage& base) {
  s.format = format;
  s.path = to_utf8(path);
  s.orientation = orientation_of(base);
  s.turn = !viewer_turns_format(format) && s.orientation != 1;
  const bool swap = s.turn && s.orientation >= 5;
  s.width = swap ? base.height() : base.width();
  s.height = swap ? base.width() : base.height();
  s.info = describe(base);
  s.name = std::string("vips:") + vips_loader(format);
  s.colour = color_snapshot();
  return s.width > 0 && s.height > 0 && base.bands() <= kMaxBands;
}

void find_pages(VipsDecoderState& s, const VImage& base) {
  s.pages.push_back({0, base.width(), base.height()});
  if (!base.get_typeof("n-pages")) return;
  const int n = std::min(base.get_int("n-pages"), kMaxPages);
  for (int p = 1; p < n; ++p) {
    LoadOptions o;
    o.page = p;
    VImage page = vips_open(s.format, s.path, o);
    const auto& last = s.pages.back();
    // A pyramid halves (or so) at each page and keeps the aspect; other pages are not levels.
    if (page.width() >= last.width || page.height() >= last.height) break;
    const double aspect = double(base.width()) / base.height(), pageAspect = double(page.width()) / page.height();
    if (std::abs(aspect - pageAspect) > 0.05 * aspect + 2.0 / page.height()) break;
    s.pages.push_back({p, page.width(), page.height()});
  }
}

}  // namespace

std::unique_ptr<ImageDecoder> vips_decoder_from_image(const VImage& display, const char* name, const SourceInfo& info) {
  auto decoder = std::make_unique<VipsDecoder>();
  VipsDecoderState& s = *decoder->state();
  s.fromMemory = true;
  s.width = display.width();
  s.height = display.height();
  s.name = name;
  s.info = info;
  s.levels[1] = display;
  return decoder;
}

}  // namespace tvdec

VipsDecoder::VipsDecoder() : state_(new VipsDecoderState) {}
VipsDecoder::~VipsDecoder() { delete state_; }

bool VipsDecoder::open(const wchar_t* path) {
  close();
  try {
    if (!tvdec::vips_ready()) return false;
    std::vector<uint8_t> head;
    if (tvdec::read_head(path, tvdec::kSniffBytes, &head) != tvdec::OpenStatus::Ok) return false;
    const tvdec::Format format = tvdec::sniff_format(head.data(), head.size());
    if (!tvdec::vips_loader(format) || !tvdec::claims_fit(path, format, /*walkPngChunks=*/true)) return false;
    VImage base = tvdec::vips_open(format, tvdec::to_utf8(path), {});
    if (!tvdec::fill_common(*state_, format, path, base)) {
      close();
      return false;
    }
    if (format == tvdec::Format::Tiff) {
      tvdec::find_pages(*state_, base);
      // libvips reads a tiled TIFF lazily, tile by tile; one in strips it decodes whole on the
      // first random read. The flags describe the file's first directory: the full-size page.
      state_->tiled = (vips_foreign_flags("tiffload", state_->path.c_str()) & VIPS_FOREIGN_PARTIAL) != 0;
    }
    return true;
  } catch (...) {
    tvdec::vips_forget_errors();
    close();
    return false;
  }
}

void VipsDecoder::close() { *state_ = VipsDecoderState(); }
int VipsDecoder::width() const { return state_->width; }
int VipsDecoder::height() const { return state_->height; }
int VipsDecoder::bitsPerSample() const { return state_->info.bitsPerSample; }
const char* VipsDecoder::name() const { return state_->name.c_str(); }

namespace tvdec {
namespace {

// Outputs up to this many pixels of part of the picture are read on the calling thread alone.
constexpr int64_t kSingleThreadPixels = 512 * 512;
// Such a read is computed in bands covering about this many pixels of its level each: a full-size
// tile of 512 x 512 and a 1:4 one (2048 x 2048 of the file) in one band, coarser ones in several.
constexpr double kBandSourcePixels = 4.5 * 1024 * 1024;

// The region read of decodeRegion and decodeRegionInto: `target`(bytes) gives the block to fill
// (null to give up), `release`(block) takes it back on failure.
template <class Target, class Release>
uint8_t* read_region(VipsDecoderState& s, int x, int y, int w, int h, int outW, int outH, int* gotW, int* gotH,
                     bool box, Target target, Release release) {
  if (s.width < 1 || w < 1 || h < 1 || outW < 1 || outH < 1) return nullptr;
  const int64_t x0 = std::max(0, x), y0 = std::max(0, y);
  const int64_t x1 = std::min<int64_t>(s.width, int64_t(x) + w), y1 = std::min<int64_t>(s.height, int64_t(y) + h);
  if (x1 <= x0 || y1 <= y0) return nullptr;
  // A request reaching past the image delivers the part inside, at the same scale.
  int64_t ow = outW, oh = outH;
  if (x1 - x0 != w) ow = std::max<int64_t>(1, std::llround(double(outW) * double(x1 - x0) / w));
  if (y1 - y0 != h) oh = std::max<int64_t>(1, std::llround(double(outH) * double(y1 - y0) / h));
  if (!output_size_ok(ow, oh)) return nullptr;
  const auto stopped = [&s] { return s.cancel && __atomic_load_n(s.cancel, __ATOMIC_SEQ_CST) != 0; };
  if (stopped()) return nullptr;
  uint8_t* block = nullptr;
  try {
    const double shrink = std::min(double(x1 - x0) / ow, double(y1 - y0) / oh);
    const LevelChoice choice = s.fromMemory ? LevelChoice{} : choose_level(s, shrink);
    bool cached = false;
    const bool topDown = x0 == 0 && y0 == 0 && x1 == s.width && y1 == s.height;
    VImage level = level_image(s, choice, topDown, &cached);
    const double fx = double(level.width()) / s.width, fy = double(level.height()) / s.height;
    const int64_t ix0 = int64_t(std::floor(x0 * fx)), iy0 = int64_t(std::floor(y0 * fy));
    const int64_t ix1 = std::clamp<int64_t>(int64_t(std::ceil(x1 * fx - 1e-6)), ix0 + 1, level.width());
    const int64_t iy1 = std::clamp<int64_t>(int64_t(std::ceil(y1 * fy - 1e-6)), iy0 + 1, level.height());
    if (ix0 >= level.width() || iy0 >= level.height()) return nullptr;
    VImage area = level.crop(int(ix0), int(iy0), int(ix1 - ix0), int(iy1 - iy0));
    bool premultiplied = false;
    // A tiled picture without reduced pages has every scaled read served from its full-size page:
    // averaging boxes reads only the file's tiles under the rectangle, where the smooth kernel's
    // margin decoded a ring of tiles around it as well (100 tiles of 256 for a 1:4 tile, not 64).
    if (s.format == Format::Tiff && s.tiled && s.pages.size() <= 1) box = true;
    if (area.width() != ow || area.height() != oh) {
      if (area.bands() == 4 || area.bands() == 2) {
        area = area.premultiply();
        premultiplied = true;
      }
      if (box)
        area = area.shrink(double(area.width()) / ow, double(area.height()) / oh);
      else
        area = area.resize(double(ow) / area.width(), VImage::option()->set("vscale", double(oh) / area.height()));
      if (area.width() != ow || area.height() != oh)
        area = area.embed(0, 0, int(ow), int(oh), VImage::option()->set("extend", VIPS_EXTEND_COPY));
      if (area.format() != VIPS_FORMAT_UCHAR) area = area.cast(VIPS_FORMAT_UCHAR);
    }
    if (stopped()) return nullptr;
    block = target(bgra_bytes(ow, oh));
    if (!block) return nullptr;
    // Bands of about kBandSourcePixels of the level each, so that a stop is seen within one.
    const double sourcePerRow = double(ix1 - ix0) * double(iy1 - iy0) / double(oh);
    const int bandRows = int(std::clamp<double>(kBandSourcePixels / std::max(1.0, sourcePerRow), 16, double(oh)));
    // A pass over the whole picture goes to libvips' threads whatever its size: a stop reaches the
    // work they have under way through the level (a small frame of a huge picture in strips reads
    // hundreds of megapixels between two of its rows).
    const bool here = ow * oh <= kSingleThreadPixels && !topDown;
    const bool rendered = here ? render_bgra_here(area, premultiplied, block, s.cancel, bandRows)
                               : render_bgra(area, premultiplied, block, s.cancel, nullptr, level.get_image());
    if (!rendered) {
      // A stopped read stopped its level too: the next read opens it afresh.
      if (stopped() && !here) s.levels.erase(choice.key);
      release(block);
      return nullptr;
    }
  } catch (...) {
    vips_forget_errors();
    if (block) release(block);
    return nullptr;
  }
  if (gotW) *gotW = int(ow);
  if (gotH) *gotH = int(oh);
  return block;
}

}  // namespace
}  // namespace tvdec

bool ImageDecoder::decodeRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, uint64_t capacity,
                                    int* gotW, int* gotH) {
  int dw = 0, dh = 0;
  uint8_t* px = decodeRegion(x, y, w, h, outW, outH, &dw, &dh, 0);
  if (!px) return false;
  const bool fits = dst && dw >= 1 && dh >= 1 && tvdec::bgra_bytes(dw, dh) <= capacity;
  if (fits) std::memcpy(dst, px, size_t(tvdec::bgra_bytes(dw, dh)));
  std::free(px);
  if (!fits) return false;
  if (gotW) *gotW = dw;
  if (gotH) *gotH = dh;
  return true;
}

uint8_t* VipsDecoder::decodeRegion(int x, int y, int w, int h, int outW, int outH, int* gotW, int* gotH, int flags) {
  if ((flags & ~kBoxScale) != 0) return nullptr;
  return tvdec::read_region(
      *state_, x, y, w, h, outW, outH, gotW, gotH, (flags & kBoxScale) != 0,
      [](uint64_t bytes) { return static_cast<uint8_t*>(std::malloc(size_t(bytes))); },
      [](uint8_t* block) { std::free(block); });
}

bool VipsDecoder::decodeRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, uint64_t capacity,
                                   int* gotW, int* gotH) {
  if (!dst) return false;
  return tvdec::read_region(
             *state_, x, y, w, h, outW, outH, gotW, gotH, false,
             [dst, capacity](uint64_t bytes) { return bytes <= capacity ? dst : nullptr; }, [](uint8_t*) {}) !=
         nullptr;
}

ImageDecoder::Access VipsDecoder::access() const {
  const VipsDecoderState& s = *state_;
  // Reduced pages spare nothing at full resolution: a full-size page in strips is decoded whole by
  // any read at random, once for each decoder object, whatever pages follow it.
  if (s.format == tvdec::Format::Tiff && s.tiled) return s.pages.size() > 1 ? Access::Pyramid : Access::InPlace;
  if (s.format == tvdec::Format::Jpeg && !s.fromMemory) return Access::ShrinksOnLoad;
  return Access::Whole;
}

void VipsDecoder::setCancel(const int* cancel) { state_->cancel = cancel; }

bool VipsDecoder::openSequential(const wchar_t* path) {
  close();
  try {
    if (!tvdec::vips_ready()) return false;
    std::vector<uint8_t> head;
    if (tvdec::read_head(path, tvdec::kSniffBytes, &head) != tvdec::OpenStatus::Ok) return false;
    const tvdec::Format format = tvdec::sniff_format(head.data(), head.size());
    if (!tvdec::vips_loader(format) || !tvdec::claims_fit(path, format, /*walkPngChunks=*/false)) return false;
    tvdec::LoadOptions load;
    load.sequential = true;
    VImage img = tvdec::vips_open(format, tvdec::to_utf8(path), load);
    // The pass hands out strips, never the whole image at once: only the sides are bounded.
    if (!tvdec::fill_common(*state_, format, path, img) || !tvdec::output_size_ok(state_->width, 1) ||
        !tvdec::output_size_ok(1, state_->height)) {
      close();
      return false;
    }
    if (state_->turn) {
      // A turn reads columns, which a top-down pass cannot give.
      load.sequential = false;
      img = tvdec::vips_open(format, state_->path, load).autorot();
    }
    state_->sequential = tvdec::to_display(img, state_->colour);
    return true;
  } catch (...) {
    tvdec::vips_forget_errors();
    close();
    return false;
  }
}

bool VipsDecoder::decodeFullByStrip(int rows, StripCallback callback, void* user) {
  VipsDecoderState& s = *state_;
  if (!callback || s.sequential.get_image() == nullptr || s.width < 1) return false;
  if (rows < 1) rows = 512;
  const int w = s.sequential.width(), h = s.sequential.height();
  if (!tvdec::output_size_ok(w, std::min(rows, h))) return false;
  std::unique_ptr<uint8_t, decltype(&std::free)> strip(
      static_cast<uint8_t*>(std::malloc(tvdec::bgra_bytes(w, std::min(rows, h)))), &std::free);
  if (!strip) return false;
  try {
    for (int y = 0; y < h; y += rows) {
      const int n = std::min(rows, h - y);
      if (s.cancel && __atomic_load_n(s.cancel, __ATOMIC_SEQ_CST) != 0) return false;
      if (!tvdec::render_bgra(s.sequential.crop(0, y, w, n), false, strip.get(), s.cancel, nullptr)) return false;
      callback(y, strip.get(), w, n, user);
    }
  } catch (...) {
    tvdec::vips_forget_errors();
    return false;
  }
  return true;
}

bool VipsDecoder::decodeFullInto(uint8_t* dst, uint64_t capacity) {
  VipsDecoderState& s = *state_;
  if (!dst || s.sequential.get_image() == nullptr || s.width < 1) return false;
  if (s.cancel && __atomic_load_n(s.cancel, __ATOMIC_SEQ_CST) != 0) return false;
  try {
    return tvdec::render_into_mapping(s.sequential, false, dst, capacity, s.cancel);
  } catch (...) {
    tvdec::vips_forget_errors();
    return false;
  }
}
