// Mutated copies of small seed files of every format the decoder reads, through the thumbnail
// road (the one Explorer's thumbnails take) and the full decode. Each mutant must end in a result
// or a clean failure, and may raise the process's peak memory by no more than kMaxGrowthMiB
// beyond the pixels it decoded to and one BGRA image of the size it claims (what the probe
// reports; a claim over the decode limit is refused before any such work, so the probe fails for
// it). A claim within the limit may cost its size: RLE rows, for one, can say "the rest is blank"
// in two bytes, so no file is too small for them. Nothing is timed: a loaded machine makes that
// fail at random; slow mutants are printed.
//
// CI runs a fixed set of a few mutants per seed. A longer run on demand (scripts/mutation-run):
//   TALVO_MUTATION_COUNT  mutants per seed (default 12)
//   TALVO_MUTATION_SEED   run seed (default 1); the mutant printed as "seed S #I" is made again
//                         from the same S and I
//   TALVO_MUTATION_KEEP   a folder that keeps every mutant, written before it is decoded, so a
//                         mutant that ends the process is left there
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/decoder/decoder_test_util.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fixtures.h"
#include "tests/support/mutator.h"
#include "tests/support/peak_memory.h"
#include "tests/support/psd_writer.h"

namespace {

constexpr uint64_t kMaxGrowthMiB = 64;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  const win::UniqueHandle f(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::vector<uint8_t> bytes(GetFileSize(f.get(), nullptr));
  DWORD got = 0;
  ReadFile(f.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr);
  return bytes;
}

struct Seed {
  std::wstring name;  // with the extension that names its format (RAW is told by it)
  std::vector<uint8_t> bytes;
};

std::vector<Seed> MakeSeeds(const testsupport::TempDir& dir) {
  std::vector<Seed> seeds;
  const auto image = dectest::Quadrants(48, 32);
  const auto alpha = dectest::Quadrants(40, 24, true);
  const struct {
    const wchar_t* name;
    const vips::VImage* image;
    const char* options;
  } vipsSeeds[] = {
      {L"seed.jpg", &image, ""},
      {L"seed_progressive.jpg", &image, "[interlace]"},
      {L"seed.png", &alpha, ""},
      {L"seed_interlaced.png", &image, "[interlace]"},
      {L"seed.webp", &alpha, ""},
      {L"seed.tif", &image, "[compression=deflate]"},
      {L"seed_tiled.tif", &alpha, "[tile,tile-width=16,tile-height=16]"},
      {L"seed.gif", &image, ""},
      {L"seed.avif", &image, ""},
  };
  for (const auto& s : vipsSeeds) {
    const std::wstring path = dir.Path() + L"\\" + s.name;
    dectest::Save(*s.image, path, s.options);
    seeds.push_back({s.name, ReadAll(path)});
  }
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='20' height='30' "
      "fill='red'/><circle cx='30' cy='15' r='8' fill='blue'/></svg>";
  seeds.push_back({L"seed.svg", std::vector<uint8_t>(svg.begin(), svg.end())});
  using testsupport::BmpKind;
  seeds.push_back({L"seed24.bmp", testsupport::WriteBmp(40, 30, BmpKind::Rgb24)});
  seeds.push_back({L"seed8.bmp", testsupport::WriteBmp(40, 30, BmpKind::Palette8)});
  seeds.push_back({L"seed_rle.bmp", testsupport::WriteBmp(40, 30, BmpKind::Rle8)});
  seeds.push_back({L"seed.ico", testsupport::WriteIcoOfPng(seeds[2].bytes, 40, 24)});
  testsupport::PsdDoc psd;
  psd.width = 20;
  psd.height = 12;
  psd.rle = true;
  for (int i = 0; i < 20 * 12 * 3; ++i) psd.samples.push_back(uint16_t((i * 37) & 255));
  seeds.push_back({L"seed.psd", testsupport::WritePsd(psd)});
  psd.psb = true;
  psd.rle = false;
  seeds.push_back({L"seed.psb", testsupport::WritePsd(psd)});
  seeds.push_back({L"seed.dng", testsupport::MakeDng(64, 48, 32, 24)});
  return seeds;
}

class DecoderMutationTest : public ::testing::Test {
 protected:
  void SetUp() override { dectest::EnsureVips(); }

  // One road over one mutant: a result or a clean failure, within the memory bound.
  void Run(const char* road, const std::wstring& path, const std::string& label, bool thumb, uint64_t claimedMiB) {
    testsupport::PeakWatch watch;
    const ULONGLONG t0 = GetTickCount64();
    dectest::Result r;
    const int ok = thumb ? tv_decode_thumb(path.c_str(), 128, &r, nullptr) : tv_decode_file(path.c_str(), &r, nullptr);
    const ULONGLONG ms = GetTickCount64() - t0;
    if (ok) {
      EXPECT_NE(r->pixels, nullptr) << road << " " << label;
      EXPECT_EQ(r->byteSize, uint64_t(r->width) * r->height * 4) << road << " " << label;
      if (thumb) {
        EXPECT_LE(std::max(r->width, r->height), 128) << label;
      }
    } else {
      EXPECT_EQ(r->pixels, nullptr) << road << " " << label;
      EXPECT_EQ(r->valid, 0) << road << " " << label;
    }
    const uint64_t decodedMiB = ok ? (r->byteSize >> 20) : 0;
    EXPECT_LE(watch.GrownMiB(), kMaxGrowthMiB + decodedMiB + claimedMiB) << road << " " << label << " (" << r->decoderName << ")";
    if (ms > 250) std::printf("slow: %s %s took %llu ms\n", road, label.c_str(), ms);
  }
};

TEST_F(DecoderMutationTest, SeedsOfEveryFormatThroughThumbnailAndFullDecode) {
  testsupport::TempDir dir;
  const std::vector<Seed> seeds = MakeSeeds(dir);
  // The first decodes of a process grow libvips' threads and the heaps once; not the mutants'.
  for (const Seed& s : seeds) {
    const std::wstring path = dir.Write(s.name, s.bytes);
    dectest::Result r, t;
    EXPECT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << dectest::Utf8(s.name) << " " << r->decoderName;
    EXPECT_EQ(tv_decode_thumb(path.c_str(), 128, &t, nullptr), 1) << dectest::Utf8(s.name) << " " << t->decoderName;
  }
  const uint64_t count = EnvNumber("TALVO_MUTATION_COUNT", 12);
  const uint64_t runSeed = EnvNumber("TALVO_MUTATION_SEED", 1);
  const char* keep = std::getenv("TALVO_MUTATION_KEEP");
  const std::wstring folder = keep && *keep ? std::wstring(keep, keep + std::strlen(keep)) : dir.Path();
  uint64_t index = 0;
  for (const Seed& s : seeds) {
    for (uint64_t i = 0; i < count; ++i, ++index) {
      const testsupport::Mutant m = testsupport::Mutate(s.bytes, runSeed, index);
      const std::wstring name = std::to_wstring(runSeed) + L"_" + std::to_wstring(index) + L"_" + s.name;
      const std::wstring path = folder + L"\\" + name;
      win::UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(f) << dectest::Utf8(path);
      DWORD wrote = 0;
      WriteFile(f.get(), m.bytes.data(), DWORD(m.bytes.size()), &wrote, nullptr);
      f.reset();
      const std::string label = dectest::Utf8(s.name) + " seed " + std::to_string(runSeed) + " #" +
                                std::to_string(index) + " (" + m.what + ")";
      // Printed before the decode, so a mutant that ends the process is named in its output.
      std::printf("mutant %s\n", label.c_str());
      std::fflush(stdout);
      int w = 0, h = 0;
      const uint64_t claimedMiB = tv_probe(path.c_str(), &w, &h) ? (uint64_t(w) * uint64_t(h) * 4) >> 20 : 0;
      Run("tv_decode_thumb", path, label, true, claimedMiB);
      Run("tv_decode_file", path, label, false, claimedMiB);
      if (!keep || !*keep) DeleteFileW(path.c_str());
    }
  }
}

}  // namespace
