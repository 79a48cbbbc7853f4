#include "viewer/pipeline/tile_region_reader.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "decoder/image_decoder.h"
#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/tile_worker.h"

namespace {

std::atomic<bool (*)(const wchar_t*)> g_has{nullptr};
std::atomic<bool (*)(int, int, int, int, int, int, uint8_t*)> g_extract{nullptr};

bool memory_holds(const wchar_t* path) {
  auto has = g_has.load();
  return has && path && has(path);
}

class DecoderRegionReader : public TileRegionReader {
 public:
  // A file the in-memory image does not hold is opened at once, on the worker's own thread: left
  // to the first read, five openings at once would hold up the first tiles after a zoom.
  explicit DecoderRegionReader(const std::wstring& path) : path_(path) {
    if (!memory_holds(path_.c_str())) open();
  }
  ~DecoderRegionReader() override { closeFile(); }

  void setCancel(const int* cancel) override {
    cancel_ = cancel;
    if (decoder_) decoder_->setCancel(cancel_);
  }

  bool readRegion(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    if (uint64_t(outW) * uint64_t(outH) * 4 > capacity) return false;
    if (tile_memory_region_into(path_.c_str(), x, y, w, h, outW, outH, dst)) {
      // While the in-memory image serves the reads, the file stays closed: others may move it.
      closeFile();
      *gotW = outW;
      *gotH = outH;
      return true;
    }
    if (stopped()) return false;
    if (!opened_) open();
    if (!decoder_) return false;
    return decoder_->decodeRegionInto(x, y, w, h, outW, outH, dst, capacity, gotW, gotH);
  }

 private:
  bool stopped() const { return cancel_ && __atomic_load_n(cancel_, __ATOMIC_SEQ_CST) != 0; }
  void open() {
    opened_ = true;
    hold_ = FileHold(path_);
    decoder_ = openImageDecoder(path_.c_str());
    if (decoder_) {
      decoder_->setCancel(cancel_);
    } else {
      hold_.release();
    }
  }
  void closeFile() {
    if (decoder_) decoder_->close();
    decoder_.reset();
    hold_.release();
    opened_ = false;
  }

  std::wstring path_;
  bool opened_ = false;  // an opening was tried (it may have failed: decoder_ is then null)
  std::unique_ptr<ImageDecoder> decoder_;  // this worker's own; null while closed or when the file cannot be opened
  FileHold hold_;                          // while decoder_ has the file open
  const int* cancel_ = nullptr;            // the worker's; outlives this reader
};

}  // namespace

void tile_set_memory_source(const TileMemorySource* source) {
  g_has.store(source ? source->has : nullptr);
  g_extract.store(source ? source->extractRegionInto : nullptr);
}

uint8_t* tile_memory_region(const wchar_t* path, int x, int y, int w, int h, int outW, int outH) {
  // Asked first, so nothing is allocated (up to a full preview's size) for a file not held.
  if (outW < 1 || outH < 1 || !memory_holds(path)) return nullptr;
  auto* out = static_cast<uint8_t*>(std::malloc(size_t(outW) * size_t(outH) * 4));
  if (out && tile_memory_region_into(path, x, y, w, h, outW, outH, out)) return out;
  std::free(out);
  return nullptr;
}

bool tile_memory_region_into(const wchar_t* path, int x, int y, int w, int h, int outW, int outH, uint8_t* out) {
  auto extract = g_extract.load();
  if (!extract || !memory_holds(path)) return false;
  return extract(x, y, w, h, outW, outH, out);
}

std::unique_ptr<TileRegionReader> tile_open_region_reader(const std::wstring& path) {
  return std::make_unique<DecoderRegionReader>(path);
}
