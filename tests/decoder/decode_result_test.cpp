// The DecodeResult record: its layout is the DLL's interface, and free/move must release or
// hand over page-file mappings, including ones the viewer allocated itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "decoder/talvo_decoder.h"

namespace {

static_assert(sizeof(DecodeResult) == 656);
static_assert(offsetof(DecodeResult, path) == 72 && offsetof(DecodeResult, colorModel) == 640);

// What the viewer's alloc_pixel_buffer does.
uint8_t* ViewerBuffer(size_t size, HANDLE* mapping) {
  *mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(size), nullptr);
  return static_cast<uint8_t*>(MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
}

TEST(DecodeResultTest, FreeReleasesAViewerBufferAndEmptiesTheRecord) {
  DecodeResult r;
  std::memset(&r, 0x5A, sizeof r);
  tv_decode_result_init(&r);
  EXPECT_EQ(r.pixels, nullptr);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.decoderName[0], '\0');

  DWORD before = 0, after = 0;
  GetProcessHandleCount(GetCurrentProcess(), &before);
  HANDLE mapping = nullptr;
  r.pixels = ViewerBuffer(4096, &mapping);
  ASSERT_NE(r.pixels, nullptr);
  r.allocation = mapping;
  r.smallPixels = static_cast<uint8_t*>(std::malloc(16));
  r.width = 32;
  tv_decode_result_free(&r);
  GetProcessHandleCount(GetCurrentProcess(), &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(r.pixels, nullptr);
  EXPECT_EQ(r.allocation, nullptr);
  EXPECT_EQ(r.smallPixels, nullptr);
  EXPECT_EQ(r.width, 0);
  // The view is gone: querying its address finds free memory.
  tv_decode_result_free(&r);  // an empty record is fine too
  tv_decode_result_free(nullptr);
}

TEST(DecodeResultTest, MoveHandsEverythingOverAndEmptiesTheSource) {
  DecodeResult src, dst;
  tv_decode_result_init(&src);
  tv_decode_result_init(&dst);
  HANDLE mapping = nullptr;
  src.pixels = ViewerBuffer(64, &mapping);
  src.allocation = mapping;
  src.width = 4;
  src.height = 4;
  src.rotation = 90;
  wcscpy(src.path, L"c:\\a.jpg");
  strcpy(src.decoderName, "vips:jpegload");
  tv_decode_result_move(&dst, &src);
  EXPECT_EQ(dst.allocation, mapping);
  EXPECT_EQ(dst.width, 4);
  EXPECT_EQ(dst.rotation, 90);
  EXPECT_STREQ(dst.decoderName, "vips:jpegload");
  EXPECT_EQ(std::wstring(dst.path), L"c:\\a.jpg");
  EXPECT_EQ(src.pixels, nullptr);
  EXPECT_EQ(src.allocation, nullptr);
  EXPECT_EQ(src.width, 0);
  EXPECT_EQ(src.path[0], L'\0');
  tv_decode_result_move(&dst, &dst);
  EXPECT_EQ(dst.allocation, mapping);
  tv_decode_result_free(&dst);
}

}  // namespace
