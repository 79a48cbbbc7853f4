#include "viewer/pipeline/tile_region_reader.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "decoder/image_decoder.h"
#include "viewer/pipeline/tile_worker.h"

namespace {

std::atomic<bool (*)(const wchar_t*)> g_has{nullptr};
std::atomic<uint8_t* (*)(int, int, int, int, int, int)> g_extract{nullptr};

class DecoderRegionReader : public TileRegionReader {
 public:
  explicit DecoderRegionReader(const std::wstring& path) : path_(path), decoder_(openImageDecoder(path.c_str())) {}
  ~DecoderRegionReader() override {
    if (decoder_) decoder_->close();
  }

  bool readRegion(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    if (uint8_t* px = tile_memory_region(path_.c_str(), x, y, w, h, outW, outH)) {
      const size_t bytes = size_t(outW) * size_t(outH) * 4;
      const bool fits = bytes <= capacity;
      if (fits) std::memcpy(dst, px, bytes);
      std::free(px);
      *gotW = outW;
      *gotH = outH;
      return fits;
    }
    if (!decoder_) return false;
    return decoder_->decodeRegionInto(x, y, w, h, outW, outH, dst, capacity, gotW, gotH);
  }

 private:
  std::wstring path_;
  std::unique_ptr<ImageDecoder> decoder_;  // this worker's own; null when the file cannot be opened
};

}  // namespace

void tile_set_memory_source(const TileMemorySource* source) {
  g_has.store(source ? source->has : nullptr);
  g_extract.store(source ? source->extractRegion : nullptr);
}

uint8_t* tile_memory_region(const wchar_t* path, int x, int y, int w, int h, int outW, int outH) {
  auto has = g_has.load();
  auto extract = g_extract.load();
  if (!has || !extract || !path || !has(path)) return nullptr;
  return extract(x, y, w, h, outW, outH);
}

std::unique_ptr<TileRegionReader> tile_open_region_reader(const std::wstring& path) {
  return std::make_unique<DecoderRegionReader>(path);
}
