#include "decoder/raw_decode.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decoder/bgra_pack.h"
#include "decoder/size_limits.h"

namespace tvdec {
namespace {

int flip_degrees(int flip) {
  switch (flip) {
    case 3: return 180;
    case 5: return 270;
    case 6: return 90;
    default: return 0;
  }
}

std::unique_ptr<LibRaw> open_raw(const wchar_t* path) {
  std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(0));
  if (!raw || raw->open_file(path) != LIBRAW_SUCCESS) return nullptr;
  return raw;
}

void upright_size(const LibRaw& raw, int* w, int* h) {
  const auto& s = raw.imgdata.sizes;
  const bool swap = (s.flip & 4) != 0;
  *w = swap ? s.height : s.width;
  *h = swap ? s.width : s.height;
}

struct CancelHook {
  const int* cancel;
  bool hit = false;
};

int on_progress(void* data, enum LibRaw_progress, int, int) {
  auto* hook = static_cast<CancelHook*>(data);
  if (hook->cancel && __atomic_load_n(hook->cancel, __ATOMIC_RELAXED) != 0) {
    hook->hit = true;
    return 1;
  }
  return 0;
}

// LibRaw calls this at the first data error of a decode (its default prints the message).
struct DataErrorHook {
  LibRaw* raw;
  bool hit = false;
};

void on_data_error(void* data, const char*, const int) {
  auto* hook = static_cast<DataErrorHook*>(data);
  hook->hit = true;
  // The file is refused anyway: LibRaw stops at its next row instead of decoding the rest.
  hook->raw->setCancelFlag();
}

}  // namespace

bool raw_size(const wchar_t* path, int* width, int* height) {
  auto raw = open_raw(path);
  if (!raw) return false;
  upright_size(*raw, width, height);
  return *width > 0 && *height > 0;
}

bool raw_preview(const wchar_t* path, RawPreview* out) {
  auto raw = open_raw(path);
  if (!raw) return false;
  upright_size(*raw, &out->fullWidth, &out->fullHeight);
  out->rotation = flip_degrees(raw->imgdata.sizes.flip);
  if (raw->unpack_thumb() != LIBRAW_SUCCESS) return false;
  const auto& t = raw->imgdata.thumbnail;
  // A tiny index thumbnail would look worse than waiting for the demosaic.
  const int longest = std::max<int>(t.twidth, t.theight);
  const int full = std::max(out->fullWidth, out->fullHeight);
  if (longest < 1 || (longest * 4 < full && longest < 1024)) return false;
  if (!t.thumb || t.tlength == 0) return false;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    out->encoded.assign(reinterpret_cast<const uint8_t*>(t.thumb), reinterpret_cast<const uint8_t*>(t.thumb) + t.tlength);
    out->image = vips::VImage::new_from_buffer(out->encoded.data(), out->encoded.size(), "",
                                               vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR));
    // Some cameras store the preview's own EXIF turn; LibRaw's flip already said it.
    out->image = out->image.copy();
    out->image.remove(VIPS_META_ORIENTATION);
    return true;
  }
  if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 &&
      uint64_t(t.twidth) * t.theight * 3 <= t.tlength) {
    out->image = vips::VImage::new_from_memory_copy(t.thumb, size_t(t.twidth) * t.theight * 3, t.twidth, t.theight, 3,
                                                     VIPS_FORMAT_UCHAR);
    return true;
  }
  return false;
}

bool raw_full(const wchar_t* path, const int* cancel, MappedPixels* out, int* width, int* height, bool* cancelled,
              DamagedRaw damaged) {
  *cancelled = false;
  auto raw = open_raw(path);
  if (!raw) return false;
  int w = 0, h = 0;
  upright_size(*raw, &w, &h);
  if (!output_size_ok(w, h)) return false;
  CancelHook hook{cancel};
  raw->set_progress_handler(on_progress, &hook);
  DataErrorHook dataErrors{raw.get()};
  if (damaged == DamagedRaw::Refuse) raw->set_dataerror_handler(on_data_error, &dataErrors);
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  // Data errors are reported while the raw data is read (unpack); one on its last rows may come
  // after LibRaw's last look at the cancel flag, hence the check after unpacking too.
  const bool ok = raw->unpack() == LIBRAW_SUCCESS && !dataErrors.hit && raw->dcraw_process() == LIBRAW_SUCCESS;
  *cancelled = hook.hit;
  if (!ok || dataErrors.hit) return false;
  int err = 0;
  libraw_processed_image_t* img = raw->dcraw_make_mem_image(&err);
  if (!img) return false;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(img, LibRaw::dcraw_clear_mem);
  if (img->type != LIBRAW_IMAGE_BITMAP || img->bits != 8 || (img->colors != 3 && img->colors != 1) ||
      !output_size_ok(img->width, img->height) ||
      uint64_t(img->width) * img->height * img->colors > img->data_size)
    return false;
  raw->recycle();  // the working image is no longer needed; free it before the output grows
  if (!out->allocate(bgra_bytes(img->width, img->height))) return false;
  const size_t srcRow = size_t(img->width) * img->colors;
  for (int y = 0; y < img->height; ++y)
    pack_row_bgra(img->data + srcRow * y, img->colors, false, img->width, out->data() + size_t(y) * img->width * 4);
  *width = img->width;
  *height = img->height;
  return true;
}

}  // namespace tvdec
