// The toolkit's own image loading over damaged and lying files: Renderer::LoadImageFromFile and
// Renderer::OpenAnimatedImage, and the image view's LoadFromFile that combines them (the road of
// ui_image_load_file, which the viewer takes for every ".gif" name, so also for a misnamed file).
// Each load must end cleanly and raise the process's peak memory by no more than kMaxGrowthMiB.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bmp_writer.h"
#include "tests/support/damaged_files.h"
#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/offscreen.h"
#include "tests/support/peak_memory.h"
#include "toolkit/render/image_source.h"
#include "toolkit/render/renderer.h"
#include "toolkit/window/image_view.h"

namespace {

// "A few tens of MB": what a bad file may cost at most, far below what the faults this guards
// against cost (hundreds of MB to GB). The imaging component's TIFF reader alone takes about
// 50 MB, once, to count the directories of a chain that loops.
constexpr uint64_t kMaxGrowthMiB = 64;

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

class BadImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen.Ok());
    // The imaging component's codecs and the heaps grow once per process on the first load.
    const auto png = testsupport::EncodePngWic(testsupport::GradientBgra(64, 64), 64, 64);
    ASSERT_TRUE(renderer.LoadImageFromFile(dir.Write(L"warm.png", png)));
    ASSERT_TRUE(renderer.LoadImageFromFile(dir.Write(L"warm.bmp", testsupport::WriteBmp(64, 64, testsupport::BmpKind::Rgb24))));
    ASSERT_TRUE(renderer.LoadImageFromFile(dir.Write(L"warm.tif", testsupport::MakeTiffChain(2, -1))));
    ASSERT_TRUE(renderer.OpenAnimatedImage(dir.Path() + L"\\warm.tif"));
  }

  void Step(const char* road, const std::wstring& path, const std::function<void()>& call) {
    testsupport::PeakWatch watch;
    const ULONGLONG t0 = GetTickCount64();
    call();
    const ULONGLONG ms = GetTickCount64() - t0;
    EXPECT_LE(watch.GrownMiB(), kMaxGrowthMiB) << road << " on " << Narrow(path);
    if (ms > 100) std::printf("slow: %s on %s took %llu ms\n", road, Narrow(path).c_str(), ms);
  }

  // Every road over `path`, which must not load (when `mustFail`) and must stay within bounds.
  void Load(const std::wstring& name, const std::vector<uint8_t>& bytes, bool mustFail) {
    const std::wstring path = dir.Write(name, bytes);
    SCOPED_TRACE(Narrow(path));
    Step("LoadImageFromFile", path, [&] {
      const bool loaded = renderer.LoadImageFromFile(path) != nullptr;
      if (mustFail) EXPECT_FALSE(loaded);
    });
    Step("OpenAnimatedImage", path, [&] {
      auto player = renderer.OpenAnimatedImage(path);
      if (player) player->ComposeTo(player->FrameCount() - 1);
    });
    Step("ImageViewWidget::LoadFromFile", path, [&] {
      ui::ImageViewWidget view;
      view.LoadFromFile(path, renderer);
      if (mustFail) EXPECT_EQ(view.GetBitmap(), nullptr);
      view.SetBitmap(nullptr);
    });
  }

  ui::Renderer renderer;
  testsupport::Offscreen screen{renderer, 16, 16};
  testsupport::TempDir dir;
};

// Directory chains that never end: a reader that follows them reports thousands of frames, and
// opening them all once ended the process. The first image is there to show. (Each open costs
// the imaging component about 0.1 s of counting, so the cases are few.)
TEST_F(BadImageFileTest, TiffDirectoryLoops) {
  Load(L"loop_self.tif", testsupport::MakeTiffChain(1, 0), false);
  Load(L"loop_first.gif", testsupport::MakeTiffChain(3, 0), false);
  // The player looks at a bounded number of frames of such a file; a multi-page file that is no
  // GIF plays its pages at 100 ms each on a canvas of the first page's size.
  auto looping = renderer.OpenAnimatedImage(dir.Path() + L"\\loop_first.gif");
  if (looping) EXPECT_LE(looping->FrameCount(), 64);
  auto pages = renderer.OpenAnimatedImage(dir.Write(L"pages.tif", testsupport::MakeTiffChain(3, -1)));
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->FrameCount(), 3);
  EXPECT_EQ(pages->CanvasWidth(), 8);
  EXPECT_EQ(pages->DelayMs(2), 100);
  EXPECT_TRUE(pages->ComposeTo(2));
}

// TIFFs cut short and RLE8 BMPs with flipped bytes send the codecs to seek and read far past the
// end of the file's bytes; each road ends as it does for any file it cannot read (or, for a
// two-page file cut inside its second page, shows the intact first page), and nothing reads
// outside what the file holds. Each under its own name and as the viewer's GIF road takes it,
// named ".gif", and the files they were made from still load.
TEST_F(BadImageFileTest, CutAndFlippedTiffAndBmpFiles) {
  using testsupport::DamagedOutcome;
  for (const testsupport::DamagedFile& f : testsupport::CutAndFlippedFiles()) {
    for (const std::wstring& name : {f.name, f.name + L".gif"}) {
      SCOPED_TRACE(Narrow(name));
      Load(name, f.bytes, f.outcome == DamagedOutcome::Refused);
      const std::wstring path = dir.Path() + L"\\" + name;
      std::unique_ptr<ui::IImageSource> source = ui::IImageSource::CreateFromFile(path, renderer);
      ui::ImageViewWidget view;
      view.LoadFromFile(path, renderer);
      if (f.outcome == DamagedOutcome::Refused) {
        EXPECT_FALSE(source);
      } else if (f.outcome == DamagedOutcome::FirstPage) {
        ASSERT_TRUE(source);
        EXPECT_EQ(source->FrameCount(), 1);
        EXPECT_EQ(source->Width(), 320);
        EXPECT_FALSE(view.IsAnimated());
        ASSERT_NE(view.GetBitmap(), nullptr);
        EXPECT_EQ(view.GetBitmap()->GetPixelSize().width, 320u);
      }
    }
    const std::wstring intact = dir.Write(L"intact_" + f.name + L".gif", f.intact);
    SCOPED_TRACE(Narrow(intact));
    EXPECT_TRUE(renderer.LoadImageFromFile(intact));
    std::unique_ptr<ui::IImageSource> source = ui::IImageSource::CreateFromFile(intact, renderer);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Width(), 320);
    EXPECT_EQ(source->Height(), 200);
    EXPECT_EQ(source->FrameCount(), f.intactPages);
  }
}

// Ancillary chunks whose length runs far past the end of the file, as in libpng's test suite:
// refused at once rather than skipped byte by byte.
TEST_F(BadImageFileTest, PngChunksLongerThanTheFile) {
  const auto png = testsupport::EncodePngWic(testsupport::GradientBgra(8, 8), 8, 8);
  ASSERT_FALSE(png.empty());
  const std::vector<uint8_t> some(64, 0x41);
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "juNk"}) {
    Load(L"chunk_" + std::wstring(type, type + 4) + L".gif", testsupport::InsertPngChunk(png, type, 0x7FFFFFFF, some),
         true);
  }
  // A chunk that really is in the file, however odd its type, is no reason to refuse.
  const auto fine = testsupport::InsertPngChunk(png, "juNk", uint32_t(some.size()), some);
  EXPECT_TRUE(renderer.LoadImageFromFile(dir.Write(L"fine.png", fine)));
}

// BMPs whose header claims billions of pixels or far more rows than the file holds.
TEST_F(BadImageFileTest, BmpSizesBeyondTheFile) {
  using testsupport::BmpKind;
  const struct {
    const wchar_t* name;
    BmpKind kind;
    uint32_t width, height;
  } cases[] = {
      {L"tall.gif", BmpKind::Rgb24, 320, 1073742024}, {L"wide.bmp", BmpKind::Rgb24, 33554752, 200},
      {L"tall_rle.bmp", BmpKind::Rle8, 320, 1073742024}, {L"short.bmp", BmpKind::Rgb24, 16000, 16000},
      {L"short8.gif", BmpKind::Palette8, 16000, 16000},
  };
  for (const auto& c : cases) {
    auto bytes = testsupport::WriteBmp(40, 30, c.kind);
    PutLe32(bytes, testsupport::bmp_field::kWidth, c.width);
    PutLe32(bytes, testsupport::bmp_field::kHeight, c.height);
    Load(c.name, bytes, true);
  }
}

// A GIF frame far larger than its LZW data could fill.
TEST_F(BadImageFileTest, GifFrameLargerThanItsData) {
  testsupport::GifImage gif;
  gif.screenWidth = 48;
  gif.screenHeight = 32;
  gif.palette = {{255, 0, 0}, {0, 0, 255}};
  gif.frames = {testsupport::SolidGifFrame(0, 0, 4, 4, 1), testsupport::SolidGifFrame(4, 4, 4, 4, 0)};
  gif.frames[0].controlExtension = false;
  auto bytes = testsupport::WriteGif(gif);
  const size_t descriptor = 13 + 6;
  ASSERT_EQ(bytes[descriptor], 0x2C);
  bytes[descriptor + 5] = 0x3D, bytes[descriptor + 6] = 0x2B;  // 11069
  bytes[descriptor + 7] = 0xEF, bytes[descriptor + 8] = 0x22;  // 8943
  Load(L"frame.gif", bytes, true);
  EXPECT_FALSE(renderer.OpenAnimatedImage(dir.Path() + L"\\frame.gif"));
}

}  // namespace
