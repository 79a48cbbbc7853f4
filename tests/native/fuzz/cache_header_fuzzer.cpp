// libFuzzer target: the first bytes of a ".tvcache" file and a claimed file size through the
// header reader and the rule that decides whether the file may be mapped as pixels. Promises
// checked: an accepted file holds the header and every row in 64-bit arithmetic, rows are exactly
// width x 4 bytes and the image is at least 1 x 1; a header written back reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/native/fuzz/fuzz_check.h"
#include "viewer/pipeline/image_cache_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t fileBytes = 0;
  std::memcpy(&fileBytes, data, 8);  // the claimed size of the file on disk
  data += 8;
  size -= 8;

  CacheFileHeader header;
  if (!decode_cache_header(data, size, &header)) return 0;
  fuzzcheck::Check(size >= kCacheHeaderBytes, "a header read from fewer than 64 bytes");

  if (cache_header_fits_file(header, fileBytes)) {
    fuzzcheck::Check(header.width >= 1 && header.height >= 1, "an accepted empty image");
    fuzzcheck::Check(uint64_t(header.rowBytes) == uint64_t(header.width) * 4, "accepted rows that are not width x 4");
    const unsigned __int128 need = (unsigned __int128)header.rowBytes * header.height + kCacheHeaderBytes;
    fuzzcheck::Check(need <= fileBytes, "an accepted file shorter than its pixels");
  }

  uint8_t again[kCacheHeaderBytes];
  encode_cache_header(header, again);
  CacheFileHeader back;
  fuzzcheck::Check(decode_cache_header(again, sizeof(again), &back), "a written header does not read back");
  fuzzcheck::Check(back.width == header.width && back.height == header.height && back.rowBytes == header.rowBytes &&
                       back.sourceTime == header.sourceTime && back.sourceSize == header.sourceSize &&
                       back.fullWidth == header.fullWidth && back.fullHeight == header.fullHeight &&
                       back.colorHash == header.colorHash,
                   "a written header reads back changed");
  return 0;
}
