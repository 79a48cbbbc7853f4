// Image sources: each kind made through its factory, drawn into an offscreen target and checked
// through the pixels read back; GIF frames stepped with explicit tick times; SVG files through
// the icon renderer, the path Wine takes.
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/image_source.h"

using Microsoft::WRL::ComPtr;
using testsupport::SolidFramesGif;

namespace {

using Px = std::array<int, 4>;  // B, G, R, A premultiplied

// Channels are stored blue, green, red, alpha, matching the readback. kGrey equals the 128 clear
// in DrawOnGrey, so a pixel reading kGrey was left untouched by the source.
constexpr Px kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255}, kGrey{128, 128, 128, 255};

// Flattens the colours into four bytes each, in the order given, which is row by row for the
// tests' images.
std::vector<uint8_t> Pixels(const std::vector<Px>& colours) {
  std::vector<uint8_t> out;
  for (const Px& c : colours) out.insert(out.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
  return out;
}

// The size_t cast makes w * h multiply in size_t rather than int.
std::vector<uint8_t> Solid(int w, int h, Px c) { return Pixels(std::vector<Px>(size_t(w) * h, c)); }

// The characters become raw bytes with no terminator, so a file written from them holds exactly
// the text.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class ImageSourceTest : public ::testing::Test {
 protected:
  // Every test draws and reads back through the offscreen target, so a target that failed to build
  // stops the test here.
  void SetUp() override { ASSERT_TRUE(screen.Ok()); }

  // Clears to a grey background, draws the source and reads the target back.
  void DrawOnGrey(ui::IImageSource& source, const ui::ImageDrawContext& ctx) {
    // ASSERT failures in this helper end only the helper, not the calling test, which goes on to
    // check whatever pixels the previous readback left.
    renderer.RT()->BeginDraw();
    renderer.Clear(D2D1::ColorF(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1));
    source.Draw(renderer, ctx);
    ASSERT_TRUE(SUCCEEDED(renderer.RT()->EndDraw()));
    // Read back only after EndDraw succeeds, so the pixels checked are those of the finished
    // frame.
    ASSERT_TRUE(screen.ReadBack());
  }

  // Defaults give a plain draw: scale 1, no turn and no smoothing.
  static ui::ImageDrawContext At(float l, float t, float r, float b, float scale = 1, int rotation = 0,
                                 bool antialias = false) {
    ui::ImageDrawContext ctx;
    ctx.destination = D2D1::RectF(l, t, r, b);
    ctx.scale = scale;
    ctx.rotation = rotation;
    ctx.antialias = antialias;
    return ctx;
  }

  // Valid only after a DrawOnGrey, since it reads the last readback.
  Px PixelAt(int x, int y) const { return screen.Pixel(x, y); }

  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) { return dir.Write(name, bytes); }

  std::unique_ptr<ui::IImageSource> FromPixels(int w, int h, const std::vector<uint8_t>& px) {
    return ui::IImageSource::CreateFromPixels(px.data(), w, h, 0, renderer);
  }

  ui::Renderer renderer;
  testsupport::Offscreen screen{renderer, 40, 40};
  testsupport::TempDir dir;
};

// ---- file helpers and factories ----

TEST(ImageSourceFiles, ExtensionIsTheLowerCasedTextAfterTheLastDot) {
  // The extension is whatever follows the last dot in the whole path, even a dot in a folder name,
  // as "C:\p.d\file" shows. No dot or a trailing dot gives an empty extension.
  const struct {
    const wchar_t* path;
    const wchar_t* ext;
  } cases[] = {
      {L"C:\\p\\a.PNG", L"png"},      {L"C:\\p\\a.tar.Gz", L"gz"},       {L"C:\\p\\noext", L""},
      {L"C:\\p.d\\file", L"d\\file"}, {L"C:\\p\\trailing.", L""},         {L"", L""},
  };
  // The path is printed with a failure to show which case broke.
  for (const auto& c : cases) EXPECT_EQ(ui::ExtLower(c.path), c.ext) << c.path;
}

TEST_F(ImageSourceTest, ReadFileGivesTheBytesUnchangedAndNothingForEmptyOrMissingFiles) {
  const std::vector<uint8_t> raw = {'<', 's', 0xFF, 0x00, 0xC3, '>'};
  // Bytes above 0x7F and an embedded zero come back as they are, and the range constructor keeps
  // the zero in the expected string.
  EXPECT_EQ(ui::ReadFileUtf8(Write(L"raw.bin", raw)), std::string(raw.begin(), raw.end()));
  EXPECT_EQ(ui::ReadFileUtf8(Write(L"empty.bin", {})), "");
  // A missing file and an empty one both give "", so a caller cannot tell them apart from the
  // result.
  EXPECT_EQ(ui::ReadFileUtf8(dir.Path() + L"\\missing.bin"), "");
}

TEST_F(ImageSourceTest, FilesWithoutSvgOrGifExtensionBecomeBitmapSources) {
  const std::vector<uint8_t> png = testsupport::EncodePngWic(Solid(3, 2, kRed), 3, 2);
  ASSERT_FALSE(png.empty());
  // A folder named folder.svg makes the path of the file inside it end in "svg\inside", which is
  // not "svg", so the file is taken as a bitmap.
  CreateDirectoryW((dir.Path() + L"\\folder.svg").c_str(), nullptr);
  const std::wstring paths[] = {Write(L"upper.PNG", png), Write(L"folder.svg\\inside", png), Write(L"plain", png)};
  for (const std::wstring& path : paths) {
    auto source = ui::IImageSource::CreateFromFile(path, renderer);
    ASSERT_TRUE(source) << path;
    EXPECT_STREQ(source->TypeName(), "BitmapSource");
    EXPECT_EQ(source->Width(), 3);
    EXPECT_EQ(source->Height(), 2);
    EXPECT_TRUE(ui::CapsAlpha(source->Caps()));
    EXPECT_FALSE(ui::CapsVector(source->Caps()) || ui::CapsAnimated(source->Caps()) || ui::CapsTiled(source->Caps()));
  }
  // Both a missing file and bytes that no decoder accepts give no source rather than an empty one.
  EXPECT_FALSE(ui::IImageSource::CreateFromFile(dir.Path() + L"\\missing.png", renderer));
  EXPECT_FALSE(ui::IImageSource::CreateFromFile(Write(L"junk.jpg", Bytes("not an image")), renderer));
}

TEST_F(ImageSourceTest, FactoriesRefuseMissingInput) {
  EXPECT_FALSE(ui::IImageSource::CreateFromBitmap(nullptr));
  // A null pixel pointer and a zero width are refused before anything is made.
  EXPECT_FALSE(ui::IImageSource::CreateFromPixels(nullptr, 2, 2, 0, renderer));
  const std::vector<uint8_t> px = Solid(2, 2, kRed);
  EXPECT_FALSE(ui::IImageSource::CreateFromPixels(px.data(), 0, 2, 0, renderer));
  auto source = ui::IImageSource::CreateFromPixels(px.data(), 2, 2, 0, renderer);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->FrameCount(), 1);
  EXPECT_EQ(source->CurrentFrame(), 0);
  // A single-frame source has nothing to advance, so a tick of any length reports no change.
  EXPECT_FALSE(source->Tick(1000));
}

TEST_F(ImageSourceTest, BitmapSourceSharesTheBitmapItIsGiven) {
  const std::vector<uint8_t> px = Solid(5, 4, kBlue);
  ComPtr<ID2D1Bitmap> bitmap = renderer.CreateBitmapFromPixels(px.data(), 5, 4, 0);
  ASSERT_TRUE(bitmap);
  auto source = ui::IImageSource::CreateFromBitmap(bitmap);
  ASSERT_TRUE(source);
  // Same pointer: the source keeps the given bitmap and does not copy it.
  EXPECT_EQ(static_cast<ui::BitmapSource&>(*source).bitmap.Get(), bitmap.Get());
  EXPECT_EQ(source->Width(), 5);
  EXPECT_EQ(source->Height(), 4);
  EXPECT_TRUE(ui::CapsAlpha(source->Caps()));

  // A bitmap that ignores its alpha bytes is opaque: the view puts no checkerboard under it.
  ComPtr<ID2D1Bitmap> opaque;
  const D2D1_BITMAP_PROPERTIES props =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE));
  // Stride 20 is 5 pixels of 4 bytes each.
  ASSERT_TRUE(SUCCEEDED(renderer.RT()->CreateBitmap(D2D1::SizeU(5, 4), px.data(), 20, &props, &opaque)));
  auto still = ui::IImageSource::CreateFromBitmap(opaque);
  ASSERT_TRUE(still);
  EXPECT_FALSE(ui::CapsAlpha(still->Caps()));
  // A 5 x 4 bitmap at scale 2 fills 10 x 8, so (9, 7) is the last covered pixel.
  DrawOnGrey(*still, At(0, 0, 10, 8, 2));
  EXPECT_EQ(PixelAt(9, 7), kBlue);
}

// ---- bitmap drawing ----

TEST_F(ImageSourceTest, BitmapIsCrispWhenZoomedInAndFilteredWhenSmoothedOrZoomedOut) {
  // Two columns, red then green, drawn ten times larger: nearest neighbour keeps the edge hard.
  auto twoColumns = FromPixels(2, 1, Pixels({kRed, kGreen}));
  ASSERT_TRUE(twoColumns);
  DrawOnGrey(*twoColumns, At(0, 0, 20, 10, 10));
  EXPECT_EQ(PixelAt(9, 5), kRed);
  EXPECT_EQ(PixelAt(10, 5), kGreen);

  DrawOnGrey(*twoColumns, At(0, 0, 20, 10, 10, 0, true));
  const Px blended = PixelAt(9, 5);
  // Only the green channel is checked: any green above 20 in a red pixel shows blending.
  EXPECT_GT(blended[1], 20) << "smoothing blends green into the red next to the edge";

  // A black and white checker halved: filtered even without smoothing, so no pure pixel is left.
  std::vector<Px> checker;
  // (x + y) % 2 alternates white and black along both axes.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) checker.push_back((x + y) % 2 ? kWhite : kBlack);
  auto fine = FromPixels(8, 8, Pixels(checker));
  ASSERT_TRUE(fine);
  // At scale 0.5 each target pixel covers a 2 x 2 block with two white and two black pixels, so a
  // filtered result is about 128. Only the blue channel is checked, with a tolerance of 40.
  DrawOnGrey(*fine, At(0, 0, 4, 4, 0.5f));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const Px p = PixelAt(x, y);
      EXPECT_NEAR(p[0], 128, 40) << x << "," << y;
    }
}

TEST_F(ImageSourceTest, TurnedBitmapFillsTheDestinationTurnedClockwise) {
  // Red left, green right; a destination of 20 x 10 (or 10 x 20 when turned a quarter).
  auto source = FromPixels(2, 1, Pixels({kRed, kGreen}));
  ASSERT_TRUE(source);
  const struct {
    int rotation;
    float right, bottom;
    int redX, redY, greenX, greenY;
  } cases[] = {
      {90, 10, 20, 5, 5, 5, 15},   // left side goes to the top
      {180, 20, 10, 15, 5, 5, 5},  // left and right swap
      {270, 10, 20, 5, 15, 5, 5},  // left side goes to the bottom
  };
  for (const auto& c : cases) {
    DrawOnGrey(*source, At(0, 0, c.right, c.bottom, 10, c.rotation));
    EXPECT_EQ(PixelAt(c.redX, c.redY), kRed) << c.rotation;
    EXPECT_EQ(PixelAt(c.greenX, c.greenY), kGreen) << c.rotation;
    // Filled exactly: the corners are covered and nothing spills past the destination.
    EXPECT_NE(PixelAt(0, 0), kGrey) << c.rotation;
    // The last pixel inside the destination must be covered; the row and column just past it must
    // still be grey.
    EXPECT_NE(PixelAt(int(c.right) - 1, int(c.bottom) - 1), kGrey) << c.rotation;
    EXPECT_EQ(PixelAt(int(c.right), 0), kGrey) << c.rotation;
    EXPECT_EQ(PixelAt(0, int(c.bottom)), kGrey) << c.rotation;
  }
  D2D1_MATRIX_3X2_F after{};
  renderer.RT()->GetTransform(&after);
  // Drawing a turned source must leave the target's transform as it found it, or later drawing
  // would be turned too.
  EXPECT_TRUE(D2D1::Matrix3x2F::ReinterpretBaseType(&after)->IsIdentity());
}

// ---- tiled source ----

TEST_F(ImageSourceTest, TiledSourceReportsItsTilingAndIsReachedByCrossCast) {
  // A tile size of 0 gives tiles of 512, as the next check shows.
  auto source = ui::IImageSource::CreateTiled(1000, 600, 0, renderer);
  ASSERT_TRUE(source);
  // ITiledSource is reached from the IImageSource pointer by dynamic_cast, which works only if the
  // concrete object derives from both.
  auto* tiled = dynamic_cast<ui::IImageSource::ITiledSource*>(source.get());
  ASSERT_TRUE(tiled);
  EXPECT_EQ(tiled->TileSize(), 512);
  EXPECT_STREQ(source->TypeName(), "TiledSource");
  EXPECT_TRUE(ui::CapsTiled(source->Caps()));
  // A tiled source does not report alpha.
  EXPECT_FALSE(ui::CapsAlpha(source->Caps()));
  EXPECT_EQ(source->Width(), 1000);
  EXPECT_EQ(source->Height(), 600);
}

TEST_F(ImageSourceTest, TilesDrawOverThePreviewWhichShowsWhereTilesAreMissing) {
  // 20 x 12 in tiles of 10: a 2 x 2 grid whose bottom row is 2 pixels high.
  auto source = ui::IImageSource::CreateTiled(20, 12, 10, renderer);
  auto& tiled = dynamic_cast<ui::TiledSource&>(*source);
  const std::vector<uint8_t> red = Solid(10, 10, kRed), green = Solid(10, 2, kGreen), white = Solid(1, 1, kWhite);
  tiled.SetTile(0, 0, red.data(), 10, 10, 0);
  tiled.SetTile(1, 1, green.data(), 10, 2, 40);
  tiled.SetTile(1, 0, red.data(), 0, 10, 0);      // no width: ignored
  tiled.SetTile(0, 1, nullptr, 10, 2, 0);         // no pixels: ignored
  tiled.SetTile(7, 0, red.data(), 10, 10, 0);     // outside the grid: kept but never drawn
  const std::vector<uint8_t> blue = Solid(1, 1, kBlue);
  tiled.SetPreview(renderer.CreateBitmapFromPixels(blue.data(), 1, 1, 0), 99, 99);
  // Three tiles are kept: (0, 0), (1, 1) and the out-of-grid (7, 0). The zero-width tile and the
  // null-pixel tile are dropped.
  EXPECT_EQ(tiled.tiles.size(), 3u);

  // With the destination at (5, 5), tile (0, 0) covers 5 to 15 in both axes and tile (1, 1) covers
  // x 15 to 25 and y 15 to 17.
  DrawOnGrey(*source, At(5, 5, 25, 17));
  EXPECT_EQ(PixelAt(10, 10), kRed);
  EXPECT_EQ(PixelAt(20, 16), kGreen);
  EXPECT_EQ(PixelAt(20, 8), kBlue) << "missing tile (1, 0) leaves the preview";
  // Tile (1, 1) starts at x 15, but its one-pixel overlap paints x 14 inside the missing tile (0,
  // 1). x 13 still shows the preview.
  EXPECT_EQ(PixelAt(14, 16), kGreen) << "one pixel of overlap into the missing neighbour";
  EXPECT_EQ(PixelAt(13, 16), kBlue);
  EXPECT_EQ(PixelAt(4, 4), kRed) << "the overlap reaches one pixel outside the destination";
  EXPECT_EQ(PixelAt(30, 30), kGrey);

  // A later delivery replaces the tile; clearing drops tiles and preview alike.
  tiled.SetTile(0, 0, white.data(), 1, 1, 0);
  DrawOnGrey(*source, At(5, 5, 25, 17));
  // At scale 1 the new 1 x 1 white tile covers only its own pixel at the tile's offset. The rest
  // of that cell shows the preview, as (10, 10) turning blue shows.
  EXPECT_EQ(PixelAt(5, 5), kWhite);
  EXPECT_EQ(PixelAt(10, 10), kBlue);
  tiled.ClearTiles();
  EXPECT_TRUE(tiled.tiles.empty());
  EXPECT_FALSE(tiled.preview);
  // With tiles and preview gone, the source draws nothing and the grey stays.
  DrawOnGrey(*source, At(5, 5, 25, 17));
  EXPECT_EQ(PixelAt(10, 10), kGrey);
}

TEST_F(ImageSourceTest, TiledSourceAtScaleTwoPlacesTilesByScaledOffsets) {
  auto source = ui::IImageSource::CreateTiled(8, 4, 4, renderer);
  auto& tiled = dynamic_cast<ui::IImageSource::ITiledSource&>(*source);
  const std::vector<uint8_t> red = Solid(4, 4, kRed), green = Solid(4, 4, kGreen);
  tiled.SetTile(0, 0, red.data(), 4, 4, 0);
  tiled.SetTile(1, 0, green.data(), 4, 4, 0);
  // At scale 2 tile 1 is placed at 2 + 4 * 2 = 10, and its overlap reaches x 9. Red ends at x 8
  // and the destination ends at 18, so x 20 is grey.
  DrawOnGrey(*source, At(2, 2, 18, 10, 2));
  EXPECT_EQ(PixelAt(8, 6), kRed);
  EXPECT_EQ(PixelAt(9, 6), kGreen) << "the later tile's overlap covers the seam";
  EXPECT_EQ(PixelAt(2, 2), kRed);
  EXPECT_EQ(PixelAt(17, 9), kGreen);
  EXPECT_EQ(PixelAt(20, 6), kGrey);
}

// ---- GIF ----

TEST_F(ImageSourceTest, GifFilesWithOneFrameBecomeBitmapsAndWithSeveralGifSources) {
  auto still = ui::IImageSource::CreateFromFile(Write(L"one.gif", WriteGif(SolidFramesGif(4, 3, {1}))), renderer);
  ASSERT_TRUE(still);
  // A GIF of one frame becomes a plain bitmap source, not an animated one.
  EXPECT_STREQ(still->TypeName(), "BitmapSource");

  auto moving =
      ui::IImageSource::CreateFromFile(Write(L"three.GIF", WriteGif(SolidFramesGif(4, 3, {1, 2, 3}))), renderer);
  ASSERT_TRUE(moving);
  EXPECT_STREQ(moving->TypeName(), "GifSource");
  EXPECT_EQ(moving->Width(), 4);
  EXPECT_EQ(moving->Height(), 3);
  EXPECT_EQ(moving->FrameCount(), 3);
  EXPECT_TRUE(ui::CapsAnimated(moving->Caps()));
  EXPECT_TRUE(ui::CapsAlpha(moving->Caps()));
  EXPECT_FALSE(ui::CapsVector(moving->Caps()) || ui::CapsTiled(moving->Caps()));

  // A file holding only the signature is refused.
  EXPECT_FALSE(ui::CreateGifSourceFromFile(Write(L"bad.gif", Bytes("GIF89a")), renderer));
}

TEST_F(ImageSourceTest, GifFramesAdvanceByTheirDelaysOneFramePerTick) {
  auto source = ui::CreateGifSourceFromFile(Write(L"a.gif", WriteGif(SolidFramesGif(4, 4, {1, 2, 3}))), renderer);
  ASSERT_TRUE(source);
  auto& gif = static_cast<ui::GifSource&>(*source);
  // The frames' delays are set directly on the player so the tick steps below can be traced
  // exactly.
  gif.player->frames[0].delayMs = 0;  // read as 100 ms
  gif.player->frames[1].delayMs = 50;
  gif.player->frames[2].delayMs = 30;

  DrawOnGrey(*source, At(0, 0, 8, 8, 2));
  EXPECT_EQ(PixelAt(3, 3), kRed);

  const struct {
    double ms;
    bool changed;
    int frame;
    Px colour;
  } steps[] = {
      {60, false, 0, kRed},    // 60 of 100
      {60, true, 1, kGreen},   // 120: 20 carried over
      {60, true, 2, kBlue},    // 80 of 50: 30 carried over
      {1000, true, 0, kRed},   // 1030 of 30, yet only one frame
      {0, true, 1, kGreen},    // the 1000 left over still counts
  };
  // Each tick adds its time to what was carried over. If the sum reaches the current frame's
  // delay, the frame advances by one, the delay is subtracted, and the rest carries on, however
  // large it is. Example: 30 + 1000 = 1030 against 30 leaves 1000.
  for (const auto& s : steps) {
    EXPECT_EQ(source->Tick(s.ms), s.changed) << s.ms;
    EXPECT_EQ(source->CurrentFrame(), s.frame) << s.ms;
    DrawOnGrey(*source, At(0, 0, 8, 8, 2));
    // Drawn at scale 2, the 4 x 4 frame covers 8 x 8, so (3, 3) lies inside it.
    EXPECT_EQ(PixelAt(3, 3), s.colour) << s.ms;
  }
}

TEST_F(ImageSourceTest, GifSeekWrapsIntoTheFramesAndRestartsTheTiming) {
  auto source = ui::CreateGifSourceFromFile(Write(L"s.gif", WriteGif(SolidFramesGif(4, 4, {1, 2, 3}, 5))), renderer);
  ASSERT_TRUE(source);
  const struct {
    int seek;
    int frame;
    Px colour;
  } cases[] = {{-1, 2, kBlue}, {4, 1, kGreen}, {-3, 0, kRed}, {-4, 2, kBlue}};
  for (const auto& c : cases) {
    source->SeekFrame(c.seek);
    EXPECT_EQ(source->CurrentFrame(), c.frame) << c.seek;
    DrawOnGrey(*source, At(0, 0, 8, 8, 2, 0, true));
    EXPECT_EQ(PixelAt(3, 3), c.colour) << c.seek;
  }
  // 45 ms on its own does not advance the frame.
  EXPECT_FALSE(source->Tick(45));
  source->SeekFrame(0);
  EXPECT_FALSE(source->Tick(45)) << "time before the seek is forgotten";
  // 45 then 5 advances, while 45 carried from before the seek plus 45 did not, so the seek dropped
  // the earlier time.
  EXPECT_TRUE(source->Tick(5));
}

// ---- SVG ----

TEST_F(ImageSourceTest, SvgFileIsDrawnInBlackThroughTheIconRenderer) {
  // The icon-renderer path is tested only when RT5() gives nothing.
  if (renderer.RT5()) GTEST_SKIP() << "Direct2D draws SVG documents itself here";
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><path fill=\"#f00\" d=\"M0 0h10v10H0z\"/></svg>";
  // The extension is matched without regard to case. The .SVGZ file here holds plain text and is
  // still accepted.
  for (const wchar_t* name : {L"square.svg", L"square.SVGZ"}) {
    auto source = ui::IImageSource::CreateFromFile(Write(name, Bytes(svg)), renderer);
    ASSERT_TRUE(source) << name;
    // The fill is red, yet black is expected: the icon renderer draws the shape in black.
    EXPECT_STREQ(source->TypeName(), "SvgSourceFallback");
    EXPECT_EQ(source->Width(), 10);
    EXPECT_EQ(source->Height(), 10);
    EXPECT_TRUE(ui::CapsVector(source->Caps()));
    EXPECT_TRUE(ui::CapsAlpha(source->Caps()));
    auto* fallback = dynamic_cast<ui::ISvgFallbackSource*>(source.get());
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->Icon() && fallback->Icon()->valid);

    // A 20 x 10 destination: the square keeps its aspect, centred (x 5 to 15), whatever the turn.
    DrawOnGrey(*source, At(0, 0, 20, 10, 3, 90, true));
    EXPECT_EQ(PixelAt(10, 5), kBlack);
    EXPECT_EQ(PixelAt(6, 1), kBlack);
    EXPECT_EQ(PixelAt(2, 5), kGrey);
    EXPECT_EQ(PixelAt(17, 5), kGrey);
  }
  // Writes the last drawn target into the temp folder as a PNG.
  screen.SavePng(dir.Path() + L"\\svg.png");
}

TEST_F(ImageSourceTest, SvgFilesTheIconParserCannotUseGiveNoSource) {
  const std::pair<const wchar_t*, std::string> files[] = {
      {L"text.svg", "hello"},
      {L"empty.svg", ""},
      {L"shapes.svg", "<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\"/></svg>"},
  };
  for (const auto& [name, text] : files)
    EXPECT_FALSE(ui::IImageSource::CreateFromFile(Write(name, Bytes(text)), renderer)) << name;
  EXPECT_FALSE(ui::IImageSource::CreateFromFile(dir.Path() + L"\\missing.svg", renderer));
}

}  // namespace
