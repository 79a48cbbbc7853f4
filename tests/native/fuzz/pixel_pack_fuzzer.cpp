// libFuzzer target: rows of decoded samples through the packing into premultiplied B, G, R, A.
// The first byte picks the band count (also unknown ones) and whether the samples are already
// premultiplied; the rest is the row, as many whole pixels as it holds. Output goes into a buffer
// of exactly width x 4 bytes. Opaque formats come out opaque, and straight colour never exceeds
// its alpha once premultiplied.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/bgra_pack.h"
#include "tests/native/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int bands = data[0] % 6;  // 0 and 5 are no format the decoder knows
  const bool premultiplied = (data[0] & 0x80) != 0;
  const uint8_t* row = data + 1;
  const size_t bytes = size - 1;
  const int width = bands > 0 ? int(bytes / size_t(bands)) : int(bytes / 4);
  // The decoder packs rows of at least one pixel into a real buffer.
  if (width == 0) return 0;
  std::vector<uint8_t> src(row, row + (bands > 0 ? size_t(width) * size_t(bands) : 0));
  std::vector<uint8_t> out(size_t(width) * 4);
  tvdec::pack_row_bgra(src.data(), bands, premultiplied, width, out.data());
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = &out[size_t(x) * 4];
    if (bands == 1 || bands == 3) fuzzcheck::Check(p[3] == 255, "an opaque format packed with alpha");
    if (bands == 1 || bands == 2) fuzzcheck::Check(p[0] == p[1] && p[1] == p[2], "grey packed with colour");
    if ((bands == 2 || bands == 4) && !premultiplied)
      fuzzcheck::Check(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3], "premultiplied colour above its alpha");
    if (bands == 0 || bands == 5) fuzzcheck::Check(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0, "unknown bands not cleared");
  }
  return 0;
}
