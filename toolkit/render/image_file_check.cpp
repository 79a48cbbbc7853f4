/*
 * Runs the shared image_claims checks over a file already held in memory, through a Reader that
 * serves byte ranges from the caller's block.
 */
#include "toolkit/render/image_file_check.h"

#include <cstring>

#include "shared/image_claims/image_claims.h"

namespace ui {
namespace {

class MemoryReader : public image_claims::Reader {
 public:
  MemoryReader(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}

  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) override {
    // Written as n > size_ - offset so that offset + n cannot overflow.
    if (offset > size_ || n > size_ - offset) return false;
    std::memcpy(dst, bytes_ + offset, n);
    return true;
  }

 private:
  const uint8_t* bytes_;  // the caller's
  uint64_t size_;
};

}  // namespace

bool ImageBytesClaimsFit(const uint8_t* bytes, uint64_t size) {
  MemoryReader memory(bytes, size);
  // Only a Refused verdict fails the file; every other verdict lets it through, with PNG chunks
  // walked as well.
  return image_claims::check_file(memory, /*walkPngChunks=*/true) != image_claims::Verdict::Refused;
}

}  // namespace ui
