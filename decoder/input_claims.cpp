#include "decoder/decoder_internal.h"
#include "decoder/win_file.h"
#include "shared/image_claims/image_claims.h"

namespace tvdec {
namespace {

class ClaimReader : public image_claims::Reader {
 public:
  explicit ClaimReader(WinFileSource* file) : file_(file) {}
  uint64_t size() const override { return file_->size(); }
  bool read(uint64_t offset, void* dst, size_t n) override { return file_->read(offset, dst, n); }

 private:
  WinFileSource* file_;  // the caller's
};

}  // namespace

// BMP rows go to the imaging component, which reads, allocates and scales for whatever the header
// claims; PNG pixels that no file of this size could inflate to would cost libvips' thumbnail a
// pipeline of the claimed width, and a GIF frame far larger than its data could fill costs
// libvips seconds and hundreds of MB to build. Walking a PNG's chunks costs a read of the whole
// file, so it is done only where it is needed.
bool claims_fit(const wchar_t* path, Format format, bool walkPngChunks) {
  if (format != Format::Bmp && format != Format::Png && format != Format::Gif) return true;
  WinFileSource file;
  if (!file.open(path)) return false;
  ClaimReader reader(&file);
  return image_claims::check_file(reader, walkPngChunks) != image_claims::Verdict::Refused;
}

}  // namespace tvdec
