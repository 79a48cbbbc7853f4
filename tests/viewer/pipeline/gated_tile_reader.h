// A tile reader for tests that holds every read at a gate with the file open: it wraps the
// product's own reader, and each read opens the file (as a decoder in the middle of a read has it
// open; libvips closes it between reads) and waits there until the worker stops it, the test
// opens the gate, or 45 s have passed. So a test can act while tile reads are under way and see
// whether the product stops them.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/tile_worker.h"

namespace testsupport {

class GatedTileReader : public TileRegionReader {
 public:
  static inline std::atomic<int> atGate{0};   // reads waiting at the gate now
  static inline std::atomic<int> stopped{0};  // reads the worker stopped there
  static inline std::atomic<bool> open{false};

  static void Reset() {
    atGate = 0;
    stopped = 0;
    open = false;
  }
  static TileReaderFactory Factory() {
    return [](const std::wstring& path) -> std::unique_ptr<TileRegionReader> {
      return std::make_unique<GatedTileReader>(path, tile_open_region_reader(path));
    };
  }

  GatedTileReader(std::wstring path, std::unique_ptr<TileRegionReader> inner)
      : path_(std::move(path)), inner_(std::move(inner)) {}
  void setCancel(const int* cancel) override {
    cancel_ = cancel;
    inner_->setCancel(cancel);
  }
  bool readRegion(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ++atGate;
    const ULONGLONG end = GetTickCount64() + 45000;
    while (!open.load() && !stoppedByWorker() && GetTickCount64() < end) Sleep(1);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    --atGate;
    if (!open.load() && stoppedByWorker()) {
      ++stopped;
      return false;
    }
    return inner_->readRegion(x, y, w, h, outW, outH, dst, capacity, gotW, gotH);
  }

 private:
  bool stoppedByWorker() const { return cancel_ && __atomic_load_n(cancel_, __ATOMIC_SEQ_CST) != 0; }

  std::wstring path_;
  std::unique_ptr<TileRegionReader> inner_;
  const int* cancel_ = nullptr;
};

// The gated reader in a controller's workers for a scope: at its end the gate opens (reads still
// waiting there go on, so no worker is left holding the file) and the product's reader is back.
class GatedTileReaderInstalled {
 public:
  explicit GatedTileReaderInstalled(LargeImageController* controller) : controller_(controller) {
    GatedTileReader::Reset();
    controller_->setReaderFactory(GatedTileReader::Factory());
  }
  ~GatedTileReaderInstalled() {
    GatedTileReader::open = true;
    controller_->setReaderFactory(nullptr);
  }
  GatedTileReaderInstalled(const GatedTileReaderInstalled&) = delete;
  GatedTileReaderInstalled& operator=(const GatedTileReaderInstalled&) = delete;

 private:
  LargeImageController* controller_;
};

}  // namespace testsupport
