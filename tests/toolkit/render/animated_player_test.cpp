// Renderer::AnimatedPlayer: GIF files written on the fly, opened through the renderer and composed
// frame by frame; the canvas bytes are checked after each step.
#include <windows.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"

using Microsoft::WRL::ComPtr;
using testsupport::GifFrame;
using testsupport::GifImage;
using testsupport::SolidGifFrame;

namespace {

using Px = std::array<int, 4>;  // B, G, R, A, straight alpha
using Player = ui::Renderer::AnimatedPlayer;

// The colours as the canvas stores them, in B, G, R, A order. kClear is all zero: it is what the
// canvas holds where nothing was drawn, or where disposal 2 cleared a frame.
constexpr Px kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kClear{0, 0, 0, 0};
// Indices into the palette that Gif() builds. kIndexNone picks black and serves as the transparent
// index in TransparentPixelsLeaveTheCanvasAsItWas.
constexpr uint8_t kIndexNone = 0, kIndexRed = 1, kIndexGreen = 2, kIndexBlue = 3;

// Every test GIF is built here, with one palette shared by all of them. The logical screen size
// becomes the canvas size, except when it is zero (see
// CanvasTakesTheFirstFrameSizeWhenTheScreenSizeIsZero).
GifImage Gif(uint16_t width, uint16_t height, std::vector<GifFrame> frames) {
  GifImage gif;
  gif.screenWidth = width;
  gif.screenHeight = height;
  // The entries are R, G, B triples. So kIndexRed = 1 maps to {255, 0, 0}, which the player keeps
  // on its canvas as B, G, R, A = kRed.
  gif.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  gif.frames = std::move(frames);
  return gif;
}

// Sets the disposal method and the delay in hundredths of a second on a frame taken by value. The
// default of 10 is read back as 100 ms.
GifFrame With(GifFrame f, uint8_t disposal, uint16_t delayCs = 10) {
  f.disposal = disposal;
  f.delayCs = delayCs;
  return f;
}

// A frame with no graphic control extension: timing and disposal keep their defaults.
GifFrame WithoutControlExtension(uint16_t left, uint16_t top) {
  // The frame is 3 x 3, as in the record {1, 2, 3, 3, 100, 0} expected for it: with no extension,
  // the player reports a delay of 100 ms and disposal 0.
  GifFrame f = SolidGifFrame(left, top, 3, 3, kIndexGreen);
  f.controlExtension = false;
  return f;
}

// Each test gets a new renderer with no drawing target, and its own temporary directory. The files
// counter gives every written file a new name (f0.gif, f1.gif, ...), so one test can open several
// files without overwriting any.
class AnimatedPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(renderer.Init()); }

  // Writes the bytes to a fresh file and opens it through the renderer. It returns null when the
  // renderer refuses the file. A failed write is only reported, so the open is still tried, on the
  // empty path.
  std::unique_ptr<Player> OpenBytes(const std::vector<uint8_t>& bytes) {
    const std::wstring path = dir.Write(L"f" + std::to_wstring(files++) + L".gif", bytes);
    EXPECT_FALSE(path.empty());
    return renderer.OpenAnimatedImage(path);
  }
  std::unique_ptr<Player> Open(const GifImage& gif) { return OpenBytes(testsupport::WriteGif(gif)); }

  // Reads pixel (x, y) from the canvas: 4 bytes a pixel, in rows of CanvasWidth pixels with no
  // padding. On a 100-wide canvas, (5, 2) starts at byte (2 * 100 + 5) * 4 = 820. Callers keep x
  // and y inside the canvas.
  static Px At(const Player& p, int x, int y) {
    const uint8_t* c = &p.canvas[(size_t(y) * p.CanvasWidth() + x) * 4];
    return {c[0], c[1], c[2], c[3]};
  }

  ui::Renderer renderer;  // factories only: players need no device context
  testsupport::TempDir dir;
  int files = 0;
};

// The second frame lies partly beyond the 100-wide canvas, yet its record keeps the sizes from the
// file. The fourth frame has no control extension.
TEST_F(AnimatedPlayerTest, ReadsCanvasAndFrameRecordsFromTheFile) {
  auto player = Open(Gif(100, 10,
                         {With(SolidGifFrame(0, 0, 100, 10, kIndexRed), 1, 10),
                          With(SolidGifFrame(90, 2, 20, 3, kIndexGreen), 2, 7),
                          With(SolidGifFrame(5, 6, 4, 4, kIndexBlue), 3, 30), WithoutControlExtension(1, 2)}));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->FrameCount(), 4);
  EXPECT_EQ(player->CanvasWidth(), 100);
  EXPECT_EQ(player->CanvasHeight(), 10);
  // The canvas is allocated at open, before any frame is composed: 100 * 10 * 4 = 4000 bytes.
  EXPECT_EQ(player->canvas.size(), 100u * 10 * 4);
  // -1 means that no frame has been composed yet.
  EXPECT_EQ(player->composedIndex, -1);
  struct Expected {
    uint32_t left, top, width, height;
    int delayMs, disposal;
  };
  // Each delay is the file's hundredths times 10, so frame 2's value of 30 becomes 300 ms. The
  // frame with no extension gets 100 ms and disposal 0.
  const Expected expected[] = {
      {0, 0, 100, 10, 100, 1}, {90, 2, 20, 3, 70, 2}, {5, 6, 4, 4, 300, 3}, {1, 2, 3, 3, 100, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Player::FrameMeta& m = player->frames[size_t(i)];
    EXPECT_EQ(m.left, expected[i].left);
    EXPECT_EQ(m.top, expected[i].top);
    EXPECT_EQ(m.width, expected[i].width);
    EXPECT_EQ(m.height, expected[i].height);
    EXPECT_EQ(m.delayMs, expected[i].delayMs);
    EXPECT_EQ(m.disposal, expected[i].disposal);
  }
}

// Delays are hundredths times 10, with two exceptions. Zero becomes 100 ms, and 1 is raised to 20
// ms, the same as 2. The value 65535 gives 655350, so large delays are not capped.
TEST_F(AnimatedPlayerTest, DelaysAreHundredthsWithAFloorAndADefault) {
  struct Case {
    uint16_t hundredths;
    int ms;
  };
  const Case cases[] = {{0, 100}, {1, 20}, {2, 20}, {3, 30}, {5, 50}, {10, 100}, {65535, 655350}};
  std::vector<GifFrame> frames;
  for (const Case& c : cases) frames.push_back(With(SolidGifFrame(0, 0, 1, 1, kIndexRed), 0, c.hundredths));
  auto player = Open(Gif(1, 1, frames));
  ASSERT_TRUE(player);
  ASSERT_EQ(player->FrameCount(), int(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].hundredths);
    EXPECT_EQ(player->DelayMs(int(i)), cases[i].ms);
  }
  // An index outside [0, FrameCount) gets the 100 ms default rather than an error.
  EXPECT_EQ(player->DelayMs(-1), 100);
  EXPECT_EQ(player->DelayMs(player->FrameCount()), 100);
}

TEST_F(AnimatedPlayerTest, DisposalTwoClearsOnlyThePartOfTheFrameOnTheCanvas) {
  // The green frame hangs 10 pixels over the right edge; clearing it must neither touch the
  // red pixels left of it nor wrap into the start of the next row.
  auto player = Open(Gif(100, 4,
                         {SolidGifFrame(0, 0, 100, 4, kIndexRed), With(SolidGifFrame(90, 0, 20, 2, kIndexGreen), 2),
                          SolidGifFrame(0, 3, 1, 1, kIndexBlue)}));
  ASSERT_TRUE(player);

  // After frame 1, green covers x 90..99 of rows 0 and 1. The 10 columns of the frame beyond the
  // canvas are dropped.
  ASSERT_NE(player->ComposeTo(1), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 100; ++x) {
      const Px want = (y < 2 && x >= 90) ? kGreen : kRed;
      ASSERT_EQ(At(*player, x, y), want) << x << "," << y;
    }

  // Frame 1's disposal 2 runs before frame 2 is drawn. If the 20-wide clear were not clipped, it
  // would run 10 pixels past x 99 of row 0 and reach x 0..9 of row 1. The checks on the red pixels
  // there would catch that.
  ASSERT_NE(player->ComposeTo(2), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 100; ++x) {
      const Px want = (y < 2 && x >= 90) ? kClear : (x == 0 && y == 3) ? kBlue : kRed;
      ASSERT_EQ(At(*player, x, y), want) << x << "," << y;
    }
}

// Frame 2, the blue 4 x 3 patch at (2, 6), has disposal 3. Before frame 3 draws, the canvas must
// return to its state after frame 1: red, with green over the top half. Frame 3 then adds one blue
// pixel at (9, 0).
TEST_F(AnimatedPlayerTest, DisposalThreeRestoresTheCanvasFromJustBeforeTheFrame) {
  auto player = Open(Gif(10, 10,
                         {SolidGifFrame(0, 0, 10, 10, kIndexRed), SolidGifFrame(0, 0, 10, 5, kIndexGreen),
                          With(SolidGifFrame(2, 6, 4, 3, kIndexBlue), 3), SolidGifFrame(9, 0, 1, 1, kIndexBlue)}));
  ASSERT_TRUE(player);
  ASSERT_NE(player->ComposeTo(2), nullptr);
  // (3, 7) lies inside the blue patch, which spans x 2..5 and y 6..8.
  EXPECT_EQ(At(*player, 3, 7), kBlue);
  ASSERT_NE(player->ComposeTo(3), nullptr);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const Px want = (x == 9 && y == 0) ? kBlue : y < 5 ? kGreen : kRed;
      ASSERT_EQ(At(*player, x, y), want) << x << "," << y;
    }
}

// Pixels with the transparent index 0 must leave the red from frame 0 in place. Only the green
// indices overwrite it.
TEST_F(AnimatedPlayerTest, TransparentPixelsLeaveTheCanvasAsItWas) {
  GifFrame holes = SolidGifFrame(0, 0, 4, 1, kIndexNone);
  holes.indices = {kIndexNone, kIndexGreen, kIndexNone, kIndexGreen};
  holes.transparentIndex = kIndexNone;
  auto player = Open(Gif(4, 1, {SolidGifFrame(0, 0, 4, 1, kIndexRed), holes}));
  ASSERT_TRUE(player);
  ASSERT_NE(player->ComposeTo(1), nullptr);
  EXPECT_EQ(At(*player, 0, 0), kRed);
  EXPECT_EQ(At(*player, 1, 0), kGreen);
  EXPECT_EQ(At(*player, 2, 0), kRed);
  EXPECT_EQ(At(*player, 3, 0), kGreen);
}

// Frames 1 and 2 lie wholly off the canvas (x 200 on a 100-wide canvas, y 50 on a 10-high one), so
// neither they nor their disposal 2 may change anything. Frame 3, 10 x 5 at (95, 8), is clipped to
// a 5 x 2 blue corner.
TEST_F(AnimatedPlayerTest, FramesBeyondTheCanvasAreClipped) {
  auto player = Open(Gif(100, 10,
                         {SolidGifFrame(0, 0, 100, 10, kIndexRed), With(SolidGifFrame(200, 0, 5, 5, kIndexGreen), 2),
                          With(SolidGifFrame(0, 50, 5, 5, kIndexGreen), 2), SolidGifFrame(95, 8, 10, 5, kIndexBlue)}));
  ASSERT_TRUE(player);
  ASSERT_NE(player->ComposeTo(3), nullptr);
  EXPECT_EQ(player->composedIndex, 3);
  EXPECT_EQ(player->canvas.size(), 100u * 10 * 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x) {
      const Px want = (x >= 95 && y >= 8) ? kBlue : kRed;
      ASSERT_EQ(At(*player, x, y), want) << x << "," << y;
    }
}

// One pixel per frame walking along a row: the canvas tells which frames were composed.
GifImage Walker(int frames) {
  std::vector<GifFrame> list;
  // Frame k is one red pixel at x = k, and the pixels before it stay. So after frame k is
  // composed, x 0..k are red and the rest are clear.
  for (int k = 0; k < frames; ++k) list.push_back(SolidGifFrame(uint16_t(k), 0, 1, 1, kIndexRed));
  return Gif(uint16_t(frames), 1, list);
}

// Going back from frame 7 to frame 5 can only remove pixels 6 and 7 by composing again from frame
// 0. Every call returns the same canvas pointer, so the buffer is reused, not reallocated. Asking
// for 5 again changes nothing, and asking for 6 next adds a single frame.
TEST_F(AnimatedPlayerTest, ComposingBackwardsStartsAgainFromFrameZero) {
  auto player = Open(Walker(8));
  ASSERT_TRUE(player);
  const uint8_t* canvas = player->ComposeTo(7);
  ASSERT_NE(canvas, nullptr);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*player, x, 0), kRed) << x;

  EXPECT_EQ(player->ComposeTo(5), canvas);
  EXPECT_EQ(player->composedIndex, 5);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*player, x, 0), x <= 5 ? kRed : kClear) << x;

  EXPECT_EQ(player->ComposeTo(5), canvas);
  EXPECT_EQ(player->ComposeTo(6), canvas);
  EXPECT_EQ(At(*player, 6, 0), kRed);
  EXPECT_EQ(At(*player, 7, 0), kClear);
}

// Indices -1 and 3 of a three-frame file return null. The canvas and composedIndex stay as they
// were after frame 1.
TEST_F(AnimatedPlayerTest, IndexOutsideTheFramesComposesNothing) {
  auto player = Open(Walker(3));
  ASSERT_TRUE(player);
  ASSERT_NE(player->ComposeTo(1), nullptr);
  EXPECT_EQ(player->ComposeTo(-1), nullptr);
  EXPECT_EQ(player->ComposeTo(3), nullptr);
  EXPECT_EQ(player->composedIndex, 1);
  EXPECT_EQ(At(*player, 1, 0), kRed);
}

// ResetCanvas zeroes all 3 * 4 bytes and sets composedIndex to -1. The next ComposeTo(0) then
// draws frame 0 alone.
TEST_F(AnimatedPlayerTest, ResetCanvasClearsAndForgetsTheComposedFrame) {
  auto player = Open(Walker(3));
  ASSERT_TRUE(player);
  ASSERT_NE(player->ComposeTo(2), nullptr);
  player->ResetCanvas();
  EXPECT_EQ(player->composedIndex, -1);
  EXPECT_EQ(player->canvas, std::vector<uint8_t>(3 * 4, 0));
  ASSERT_NE(player->ComposeTo(0), nullptr);
  EXPECT_EQ(At(*player, 0, 0), kRed);
  EXPECT_EQ(At(*player, 1, 0), kClear);
}

TEST_F(AnimatedPlayerTest, CanvasTakesTheFirstFrameSizeWhenTheScreenSizeIsZero) {
  // A screen size of 0 x 0 makes the canvas take frame 0's 6 x 4 size. The 3 x 3 green frame then
  // covers (2, 2), but not (5, 3).
  auto player = Open(Gif(0, 0, {SolidGifFrame(0, 0, 6, 4, kIndexRed), SolidGifFrame(0, 0, 3, 3, kIndexGreen)}));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->CanvasWidth(), 6);
  EXPECT_EQ(player->CanvasHeight(), 4);
  ASSERT_NE(player->ComposeTo(1), nullptr);
  EXPECT_EQ(At(*player, 2, 2), kGreen);
  EXPECT_EQ(At(*player, 5, 3), kRed);
}

// Open refuses a file with only one frame, an empty file, a wrong signature, a file cut after its
// header and palette, a file cut 12 bytes into the first frame, and a path that does not exist.
TEST_F(AnimatedPlayerTest, FilesWithoutAnimationGiveNoPlayer) {
  const auto good = testsupport::WriteGif(Walker(3));
  // 13 bytes of GIF signature and logical screen descriptor, then four 3-byte palette entries: 25
  // bytes in all.
  const size_t headerAndPalette = 13 + 4 * 3;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"single frame", testsupport::WriteGif(Walker(1))},
      {"empty file", {}},
      {"not an image", {'G', 'I', 'F', '?', 0, 1, 2}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + headerAndPalette)},
      {"cut inside the first frame", std::vector<uint8_t>(good.begin(), good.begin() + headerAndPalette + 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenBytes(c.bytes), nullptr);
  }
  EXPECT_EQ(renderer.OpenAnimatedImage(dir.Path() + L"\\missing.gif"), nullptr);
}

TEST_F(AnimatedPlayerTest, FileCutInsideALaterFrameFailsCleanly) {
  const auto good = testsupport::WriteGif(Gif(
      64, 64, {SolidGifFrame(0, 0, 64, 64, kIndexRed), SolidGifFrame(0, 0, 64, 64, kIndexGreen),
               SolidGifFrame(0, 0, 64, 64, kIndexBlue)}));
  // The three cuts fall inside a later frame, 40 bytes from the end, and at the last byte, which
  // is the trailer that the writer puts last.
  for (size_t cut : {good.size() / 2, good.size() - 40, good.size() - 1}) {
    SCOPED_TRACE(cut);
    auto player = OpenBytes(std::vector<uint8_t>(good.begin(), good.begin() + cut));
    if (!player) continue;  // a decoder may refuse the whole file
    // One that accepts it must still keep every frame on the canvas.
    ASSERT_LE(player->FrameCount(), 3);
    // The results of ComposeTo are not checked, since a frame whose data was cut may fail. What
    // must hold is that the canvas keeps its size and composedIndex stays within the frames.
    for (int i = 0; i < player->FrameCount(); ++i) player->ComposeTo(i);
    EXPECT_EQ(player->canvas.size(), 64u * 64 * 4);
    EXPECT_LE(player->composedIndex, player->FrameCount() - 1);
  }
}

// The limit applies to each side on its own: 16384 x 1 opens, while 16385 in either direction is
// refused. A 65535 x 65535 canvas would take about 17 GB at 4 bytes a pixel.
TEST_F(AnimatedPlayerTest, CanvasLargerThanAnyBitmapIsRefusedBeforeAllocation) {
  struct Case {
    uint16_t width, height;
    bool opens;
  };
  // Without a device context the limit is 16384 pixels a side.
  const Case cases[] = {{65535, 65535, false}, {16385, 1, false}, {1, 16385, false}, {16384, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    auto player =
        Open(Gif(c.width, c.height, {SolidGifFrame(0, 0, 1, 1, kIndexRed), SolidGifFrame(0, 0, 1, 1, kIndexGreen)}));
    EXPECT_EQ(player != nullptr, c.opens);
  }
}

// With a drawing target, the limit is the target's GetMaximumBitmapSize. Width limit + 1 is
// refused and width limit opens. That pair is only tried when the limit is below 65535, the
// largest width a GIF can store.
TEST_F(AnimatedPlayerTest, CanvasLimitFollowsTheDeviceContext) {
  ui::Renderer drawing;
  testsupport::Offscreen screen(drawing, 8, 8);
  ASSERT_TRUE(screen.Ok());
  const UINT32 limit = drawing.RT()->GetMaximumBitmapSize();
  ASSERT_GT(limit, 1u);
  auto open = [&](uint32_t width) {
    const auto bytes = testsupport::WriteGif(
        Gif(uint16_t(width), 1, {SolidGifFrame(0, 0, 1, 1, kIndexRed), SolidGifFrame(0, 0, 1, 1, kIndexGreen)}));
    // Opens through the renderer that has a target, not through the fixture's renderer, which has
    // none. Each width gets its own file.
    return drawing.OpenAnimatedImage(dir.Write(L"w" + std::to_wstring(width) + L".gif", bytes));
  };
  EXPECT_EQ(open(65535), nullptr);
  if (limit < 65535) {
    EXPECT_EQ(open(limit + 1), nullptr);
    EXPECT_NE(open(limit), nullptr);
  }
}

// Multi-frame TIFF of straight-alpha BGRA frames, for alpha values a GIF cannot carry.
std::vector<uint8_t> EncodeTiffFrames(const std::vector<std::vector<uint8_t>>& frames, int w, int h) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  // SHCreateMemStream returns a reference that the caller owns, and Attach takes it without adding
  // another.
  stream.Attach(SHCreateMemStream(nullptr, 0));
  ComPtr<IWICBitmapEncoder> encoder;
  // Any failed step returns an empty vector, and the test asserts on that.
  if (!stream ||
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatTiff, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
    return {};
  for (const auto& px : frames) {
    ComPtr<IWICBitmapFrameEncode> frame;
    // SetPixelFormat may change the format to one the encoder supports. In that case the function
    // gives up rather than writing bytes in a different layout.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(UINT(w), UINT(h))) || FAILED(frame->SetPixelFormat(&format)) ||
        format != GUID_WICPixelFormat32bppBGRA ||
        FAILED(frame->WritePixels(UINT(h), UINT(w * 4), UINT(px.size()), const_cast<uint8_t*>(px.data()))) ||
        FAILED(frame->Commit()))
      return {};
  }
  STATSTG stat{};
  LARGE_INTEGER zero{};
  // Stat gives the encoded size. The stream is sought back to the start because writing left its
  // position at the end.
  if (FAILED(encoder->Commit()) || FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return {};
  std::vector<uint8_t> out(size_t(stat.cbSize.QuadPart));
  ULONG read = 0;
  if (FAILED(stream->Read(out.data(), ULONG(out.size()), &read)) || read != out.size()) return {};
  return out;
}

TEST_F(AnimatedPlayerTest, HalfTransparentPixelsBlendWithTruncatingIntegers) {
  // Frame 1's half-transparent pixel over frame 0's opaque and quarter-opaque pixels.
  const std::vector<uint8_t> below = {200, 100, 0, 255, 200, 100, 0, 64};
  const std::vector<uint8_t> above = {10, 20, 250, 128, 10, 20, 250, 128};
  const auto tiff = EncodeTiffFrames({below, above}, 2, 1);
  ASSERT_FALSE(tiff.empty());
  auto player = renderer.OpenAnimatedImage(dir.Write(L"alpha.tif", tiff));
  ASSERT_TRUE(player);
  // Not a GIF: default timing and placement, canvas of frame 0's size.
  EXPECT_EQ(player->DelayMs(1), 100);
  EXPECT_EQ(player->frames[1].disposal, 0);
  EXPECT_EQ(player->CanvasWidth(), 2);

  // Frame 0 on a clear canvas is copied unchanged, straight alpha 64 included.
  ASSERT_NE(player->ComposeTo(0), nullptr);
  EXPECT_EQ(At(*player, 0, 0), (Px{200, 100, 0, 255}));
  EXPECT_EQ(At(*player, 1, 0), (Px{200, 100, 0, 64}));

  // Worked by hand: out alpha 128 + 255*127/255 = 255 and 128 + 64*127/255 = 159; each channel
  // (s*128 + d*da*127/255) / outA, every division truncated (rounding would give 105, 60, ...).
  const Px overOpaque{104, 59, 125, 255}, overQuarter{48, 36, 201, 159};
  ASSERT_NE(player->ComposeTo(1), nullptr);
  EXPECT_EQ(At(*player, 0, 0), overOpaque);
  EXPECT_EQ(At(*player, 1, 0), overQuarter);
  // Asking again for the same frame must not blend it a second time.
  ASSERT_NE(player->ComposeTo(1), nullptr);
  EXPECT_EQ(At(*player, 0, 0), overOpaque);
  EXPECT_EQ(At(*player, 1, 0), overQuarter);
}

// The canvas is drawn 4 times larger onto white. Screen (20, 10) maps to canvas (5, 2), which
// disposal 2 left transparent. (20, 30) maps to (5, 7), inside the blue patch, and (2, 38) maps to
// (0, 9), red.
TEST_F(AnimatedPlayerTest, ComposedCanvasUploadsAndDraws) {
  ui::Renderer drawing;
  testsupport::Offscreen screen(drawing, 40, 40);
  ASSERT_TRUE(screen.Ok());
  auto player = drawing.OpenAnimatedImage(dir.Write(
      L"draw.gif", testsupport::WriteGif(Gif(10, 10,
                                             {SolidGifFrame(0, 0, 10, 10, kIndexRed),
                                              With(SolidGifFrame(0, 0, 10, 5, kIndexGreen), 2),
                                              SolidGifFrame(2, 6, 4, 3, kIndexBlue)}))));
  ASSERT_TRUE(player);
  const uint8_t* canvas = player->ComposeTo(2);
  ASSERT_NE(canvas, nullptr);
  // The canvas rows are packed, so the stride is the width times 4.
  auto bitmap = drawing.CreateBitmapFromPixels(canvas, 10, 10, 10 * 4);
  ASSERT_TRUE(bitmap);
  drawing.BeginDraw();
  drawing.Clear(D2D1::ColorF(1, 1, 1));
  drawing.DrawBitmap(bitmap.Get(), {0, 0, 40, 40}, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  ASSERT_HRESULT_SUCCEEDED(drawing.EndDraw());
  ASSERT_TRUE(screen.ReadBack());
  EXPECT_EQ(screen.Pixel(20, 10), (std::array<int, 4>{255, 255, 255, 255}));  // cleared by disposal 2
  EXPECT_EQ(screen.Pixel(20, 30), kBlue);
  EXPECT_EQ(screen.Pixel(2, 38), kRed);
}

}  // namespace
