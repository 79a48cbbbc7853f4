// The PSD tile cache: which files it takes, a large PSD converted once into a tiled TIFF and
// reused while fresh, a stale one converted again, and a superseded conversion silenced.
#include "viewer/pipeline/psd_tile_cache.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "decoder/talvo_decoder.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/support/psd_writer.h"
#include "tests/support/pump.h"

namespace {

std::vector<uint8_t> psd_bytes(int width, int height, bool psb) {
  testsupport::PsdDoc doc;
  doc.width = width;
  doc.height = height;
  doc.psb = psb;
  doc.rle = true;
  doc.samples.resize(size_t(width) * height * 3);
  for (size_t i = 0; i < doc.samples.size(); i += 3) {
    doc.samples[i] = 200;  // red
    doc.samples[i + 1] = 10;
    doc.samples[i + 2] = 30;
  }
  return testsupport::WritePsd(doc);
}

void set_write_time(const std::wstring& path, uint64_t filetime) {
  const win::UniqueHandle f(
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(f);
  FILETIME ft{DWORD(filetime), DWORD(filetime >> 32)};
  ASSERT_TRUE(SetFileTime(f.get(), nullptr, nullptr, &ft));
}

class PsdTileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { psd_set_cache_dir(dir_.Path() + L"\\"); }
  void TearDown() override {
    psd_cancel();
    psd_set_cache_dir(L"");
  }
  // Runs one conversion to its end and takes its result.
  bool convert(const std::wstring& path, uint32_t generation, std::wstring* tiff) {
    psd_tile_cache::schedule_convert(path.c_str(), nullptr, generation);
    uint32_t gen = 0;
    bool ok = false;
    if (!testsupport::PumpUntil([&] { return psd_take_result(&gen, tiff, &ok); }, 60000)) return false;
    EXPECT_EQ(gen, generation);
    return ok;
  }
  testsupport::TempDir dir_;
};

TEST_F(PsdTileCacheTest, WhichFilesAreLarge) {
  struct Case {
    const wchar_t* name;
    int w, h;
    bool psb, large;
  } cases[] = {
      {L"wide.psb", 20000, 3, true, true},
      {L"tall.PSD", 2, 16385, false, true},
      {L"edge.psd", 16384, 2, false, false},
      {L"small.psd", 40, 30, false, false},
  };
  for (const Case& c : cases) {
    const std::wstring path = dir_.Write(c.name, psd_bytes(c.w, c.h, c.psb));
    EXPECT_EQ(is_large_psd(path.c_str()), c.large) << c.w << "x" << c.h;
  }
  const std::wstring renamed = dir_.Write(L"wide.tif", psd_bytes(20000, 3, true));
  EXPECT_FALSE(is_large_psd(renamed.c_str()));
  EXPECT_FALSE(is_large_psd(nullptr));
}

TEST_F(PsdTileCacheTest, LargePsdIsConvertedOnceAndReusedWhileFresh) {
  const std::wstring path = dir_.Write(L"big.psb", psd_bytes(16400, 40, true));
  ASSERT_TRUE(is_large_psd(path.c_str()));
  EXPECT_TRUE(psd_cached_tiff(path.c_str()).empty());

  std::wstring tiff;
  ASSERT_TRUE(convert(path, 41, &tiff));
  EXPECT_EQ(tiff, psd_tile_cache_name(path.c_str()));
  EXPECT_EQ(psd_cached_tiff(path.c_str()), tiff);

  // The TIFF holds the composite, red as red, tiled.
  int w = 0, h = 0;
  ASSERT_NE(tv_probe(tiff.c_str(), &w, &h), 0);
  EXPECT_EQ(w, 16400);
  EXPECT_EQ(h, 40);
  DecodeResult r;
  tv_decode_result_init(&r);
  ASSERT_NE(tv_decode_file(tiff.c_str(), &r, nullptr), 0);
  const uint8_t* px = static_cast<const uint8_t*>(r.pixels);
  EXPECT_NEAR(px[2], 200, 2);  // BGRA: red byte
  EXPECT_NEAR(px[0], 30, 2);
  tv_decode_result_free(&r);

  // No part file is left in the folder.
  WIN32_FIND_DATAW found;
  EXPECT_FALSE(win::UniqueFind(FindFirstFileW((dir_.Path() + L"\\*.part").c_str(), &found)));

  // Saving the PSD anew makes the TIFF stale.
  set_write_time(tiff, 0x01D0000000000000ull);
  set_write_time(path, 0x01D1000000000000ull);
  EXPECT_TRUE(psd_cached_tiff(path.c_str()).empty());
  ASSERT_TRUE(convert(path, 42, &tiff));
  EXPECT_EQ(psd_cached_tiff(path.c_str()), tiff);
}

TEST_F(PsdTileCacheTest, FailedConversionLeavesNoFileAndDiscardRemovesAnUnreadableOne) {
  const std::wstring junk = dir_.Write(L"junk.psd", {'8', 'B', 'P', 'S', 0, 1});
  std::wstring tiff = L"x";
  EXPECT_FALSE(convert(junk, 5, &tiff));
  EXPECT_TRUE(tiff.empty());
  EXPECT_EQ(GetFileAttributesW(psd_tile_cache_name(junk.c_str()).c_str()), INVALID_FILE_ATTRIBUTES);

  // A fresh cached file that does not open is discarded, so the next opening converts again.
  const std::wstring path = dir_.Write(L"c.psd", psd_bytes(8, 8, false));
  const std::wstring name = psd_tile_cache_name(path.c_str());
  FILE* f = _wfopen(name.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fputs("not a tiff", f);
  fclose(f);
  EXPECT_EQ(psd_cached_tiff(path.c_str()), name);
  psd_discard_cached_tiff(path.c_str());
  EXPECT_TRUE(psd_cached_tiff(path.c_str()).empty());
}

TEST_F(PsdTileCacheTest, SupersededConversionPublishesNothing) {
  const std::wstring path = dir_.Write(L"s.psb", psd_bytes(16400, 40, true));
  psd_tile_cache::schedule_convert(path.c_str(), nullptr, 7);
  psd_cancel();
  EXPECT_EQ(psd_current_generation(), 0u);
  Sleep(1500);  // a while for a result, which the superseded conversion may not publish
  uint32_t gen = 0;
  std::wstring tiff;
  bool ok = false;
  EXPECT_FALSE(psd_take_result(&gen, &tiff, &ok));
}

TEST(PsdSwap, RedAndBlueChangePlaces) {
  uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  swap_red_blue(px, 2, 1);
  const uint8_t expect[8] = {3, 2, 1, 4, 7, 6, 5, 8};
  EXPECT_EQ(0, memcmp(px, expect, 8));
}

}  // namespace
