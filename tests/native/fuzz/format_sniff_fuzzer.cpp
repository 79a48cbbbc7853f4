// libFuzzer target: a file's first bytes through the decoder's format sniffing, and the same bytes
// as a wide path through the camera RAW extension test. The sniffing reads only the bytes it is
// given (the buffer is exactly that long) and always names a format.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "decoder/format_sniff.h"
#include "tests/native/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tvdec::Format format = tvdec::sniff_format(data, size);
  const char* name = tvdec::format_name(format);
  fuzzcheck::Check(name && *name, "a format without a name");
  tvdec::viewer_turns_format(format);
  // Fewer bytes can only make the answer less certain, never read past them.
  tvdec::sniff_format(data, size / 2);
  tvdec::sniff_format(nullptr, 0);

  // Pairs of bytes as UTF-16-like units (wchar_t is wider here; any value must be safe).
  std::wstring path;
  for (size_t i = 0; i + 1 < size; i += 2) path.push_back(wchar_t(data[i] | (data[i + 1] << 8)));
  tvdec::has_raw_extension(path.c_str());
  return 0;
}
