// The decoder's format sniffing and pixel packing built natively under the sanitizers: short and
// hostile heads are read within their bytes, and packed rows follow the viewer's pixel order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/bgra_pack.h"
#include "decoder/format_sniff.h"

namespace tvdec {
namespace {

// The head in a heap block of exactly its size, so a read past it is caught.
Format Sniff(const std::string& head) {
  std::vector<uint8_t> bytes(head.begin(), head.end());
  return sniff_format(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

TEST(SniffNative, HeadsOfEveryLengthAreReadWithinTheirBytes) {
  const std::string heads[] = {
      std::string("\xFF\xD8\xFF\xE0", 4), std::string("\x89PNG\r\n\x1a\n", 8), "RIFF\0\0\0\0WEBPVP8 ",
      std::string("\0\0\0\x1c" "ftypavif", 12), "8BPS\0\x01", "II*\0", "<svg", "<?xml version='1.0'?><svg",
      "GIF89a", "BM", std::string("\0\0\x01\0", 4), "FUJIFILMCCD-RAW "};
  for (const std::string& head : heads) {
    for (size_t n = 0; n <= head.size(); ++n) EXPECT_NE(format_name(Sniff(head.substr(0, n))), nullptr);
  }
  EXPECT_EQ(Sniff(std::string("\xFF\xD8\xFF\xE0", 4)), Format::Jpeg);
  EXPECT_EQ(Sniff(std::string("\x89PNG\r\n\x1a\n", 8)), Format::Png);
  EXPECT_EQ(Sniff(""), Format::Unknown);
}

TEST(PackNative, RowsBecomePremultipliedBgra) {
  struct Case {
    int bands;
    bool premultiplied;
    std::vector<uint8_t> src;
    std::vector<uint8_t> bgra;
  };
  const Case cases[] = {
      {1, false, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
      {2, false, {255, 128}, {128, 128, 128, 128}},
      {2, true, {100, 128}, {100, 100, 100, 128}},
      {3, false, {1, 2, 3}, {3, 2, 1, 255}},
      {4, false, {255, 0, 255, 0, 10, 20, 30, 255}, {0, 0, 0, 0, 30, 20, 10, 255}},
      {4, true, {50, 60, 70, 80}, {70, 60, 50, 80}},
      {7, false, {1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0}},  // no such format: cleared
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.bgra.size());
    pack_row_bgra(c.src.data(), c.bands, c.premultiplied, int(out.size() / 4), out.data());
    EXPECT_EQ(out, c.bgra) << c.bands;
  }
}

}  // namespace
}  // namespace tvdec
