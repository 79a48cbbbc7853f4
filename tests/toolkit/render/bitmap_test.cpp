// Bitmaps of ui::Renderer: made from caller pixels and from image files, drawn into an offscreen
// target and read back pixel by pixel.
#include <windows.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"

using Microsoft::WRL::ComPtr;

namespace {

using Px = std::array<int, 4>;  // B, G, R, A

// Colours as the read-back bytes give them, in B, G, R, A order.
constexpr Px kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Little-endian, low byte first. PutU32 writes the low half first, so 54 becomes the bytes 36 00
// 00 00.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// w * h copies of c in row order with no padding: a 2 x 2 image takes 16 bytes.
std::vector<uint8_t> SolidBgra(int w, int h, Px c) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
  return px;
}

// Top-down straight-alpha BGRA encoded by WIC in the given container; empty on failure.
std::vector<uint8_t> EncodeWic(REFGUID container, const std::vector<uint8_t>& bgra, int w, int h) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(nullptr, 0));
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // Any failed step returns an empty vector. The tests that need the bytes assert that they are
  // not empty.
  if (!stream ||
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateEncoder(container, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(UINT(w), UINT(h))))
    return {};
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // The encoder may change the requested format. Bytes are written only when it kept 32bppBGRA.
  if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA ||
      FAILED(frame->WritePixels(UINT(h), UINT(w * 4), UINT(bgra.size()), const_cast<uint8_t*>(bgra.data()))) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return {};
  STATSTG stat{};
  LARGE_INTEGER zero{};
  // Writing left the stream at its end, so it is sought back to the start before the read.
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return {};
  std::vector<uint8_t> out(size_t(stat.cbSize.QuadPart));
  ULONG read = 0;
  if (FAILED(stream->Read(out.data(), ULONG(out.size()), &read)) || read != out.size()) return {};
  return out;
}

// One square icon entry: its side in pixels and the single colour that fills it.
struct IconImage {
  int size;
  Px color;
};

// An icon file of 32-bit DIB entries (bottom-up pixels, double height for the AND mask), one
// square image per entry, each of one opaque colour.
std::vector<uint8_t> MakeIco(const std::vector<IconImage>& images) {
  // The bodies are built first, so the directory can give each entry's size and offset.
  std::vector<std::vector<uint8_t>> bodies;
  for (const IconImage& im : images) {
    std::vector<uint8_t> dib;
    // A 40-byte info header. The height is doubled because an icon's DIB counts the colour rows
    // and the mask rows together. Then come 1 plane, 32 bits a pixel, and six zero fields.
    PutU32(dib, 40);
    PutU32(dib, uint32_t(im.size));
    PutU32(dib, uint32_t(im.size * 2));
    PutU16(dib, 1);
    PutU16(dib, 32);
    for (int i = 0; i < 6; ++i) PutU32(dib, 0);
    // The rows are written top-down, but each image has one colour, so the bottom-up order makes
    // no difference.
    const std::vector<uint8_t> px = SolidBgra(im.size, im.size, im.color);
    dib.insert(dib.end(), px.begin(), px.end());
    // The AND mask has one bit a pixel, with rows padded to 32 bits: side 16 gives 4 bytes a row,
    // and side 256 gives 32. All zeros keeps every pixel.
    const size_t maskRow = size_t((im.size + 31) / 32) * 4;
    dib.insert(dib.end(), maskRow * im.size, 0);
    bodies.push_back(std::move(dib));
  }
  std::vector<uint8_t> out;
  // Icon directory header: reserved 0, type 1, then the number of entries.
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, uint32_t(images.size()));
  // The first image follows the 6-byte header and one 16-byte entry per image. With three images,
  // it starts at byte 54.
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(uint8_t(images[i].size & 0xFF));  // 0 stands for 256
    out.push_back(uint8_t(images[i].size & 0xFF));
    // Colour count 0 and a reserved zero byte.
    out.push_back(0);
    out.push_back(0);
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, uint32_t(bodies[i].size()));
    PutU32(out, offset);
    offset += uint32_t(bodies[i].size());
  }
  for (const auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// A BMP header that claims width x height pixels and carries none of them.
std::vector<uint8_t> BmpHeaderOnly(uint32_t width, uint32_t height) {
  // "BM", a file size of 54, and a pixel offset of 54 (14 + 40). The pixels would start exactly
  // where the file ends.
  std::vector<uint8_t> out = {'B', 'M'};
  PutU32(out, 54);
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, width);
  PutU32(out, height);
  PutU16(out, 1);
  PutU16(out, 32);
  for (int i = 0; i < 6; ++i) PutU32(out, 0);
  return out;
}

// Each test gets a renderer bound to a 48 x 48 offscreen target. screen is declared after
// renderer, so renderer is built first.
class RendererBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen.Ok()); }

  // Reads a bitmap back through the renderer's target as tightly packed B, G, R, A bytes.
  std::vector<uint8_t> ReadPixels(ID2D1Bitmap* bitmap) { return testsupport::ReadBitmapPixels(renderer.RT(), bitmap); }

  static Px At(const std::vector<uint8_t>& px, int width, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // Clears to opaque white before draw runs, so any pixel left untouched reads back as kWhite.
  void Draw(const std::function<void()>& draw) {
    renderer.BeginDraw();
    renderer.Clear(D2D1::ColorF(1, 1, 1));
    draw();
    ASSERT_HRESULT_SUCCEEDED(renderer.EndDraw());
    ASSERT_TRUE(screen.ReadBack());
  }

  ui::Renderer renderer;
  testsupport::Offscreen screen{renderer, 48, 48};
  testsupport::TempDir dir;
};

// Four 2 x 2 quadrants: red, green / blue, half-transparent white (premultiplied).
std::vector<uint8_t> QuadrantPixels() {
  // 128 in each channel with alpha 128 is white at half opacity, already premultiplied.
  const Px colors[4] = {kRed, kGreen, kBlue, {128, 128, 128, 128}};
  std::vector<uint8_t> px;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The quadrant index is (y / 2) * 2 + x / 2. Pixel (3, 1) gets index 1, green.
      const Px c = colors[(y / 2) * 2 + x / 2];
      px.insert(px.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
    }
  return px;
}

TEST_F(RendererBitmapTest, CreateBitmapFromPixelsHonoursTheStride) {
  // Two rows of 2 pixels; padding bytes after each row must never reach the bitmap.
  const Px a{1, 2, 3, 255}, b{4, 5, 6, 255}, c{7, 8, 9, 255}, d{10, 11, 12, 255};
  // Stride 0 means packed rows, 8 bytes for 2 pixels. Strides 12 and 64 leave 4 and 56 bytes of
  // 0xEE after each row, and those must not show up in the bitmap.
  for (int stride : {0, 8, 12, 64}) {
    SCOPED_TRACE(stride);
    const int pitch = stride > 0 ? stride : 8;
    std::vector<uint8_t> src(size_t(pitch) * 2, 0xEE);
    const Px row0[2] = {a, b}, row1[2] = {c, d};
    for (int x = 0; x < 2; ++x)
      for (int i = 0; i < 4; ++i) {
        src[size_t(x) * 4 + i] = uint8_t(row0[x][i]);
        src[size_t(pitch) + size_t(x) * 4 + i] = uint8_t(row1[x][i]);
      }
    auto bitmap = renderer.CreateBitmapFromPixels(src.data(), 2, 2, stride);
    ASSERT_TRUE(bitmap);
    const auto px = ReadPixels(bitmap.Get());
    ASSERT_EQ(px.size(), 16u);
    EXPECT_EQ(At(px, 2, 0, 0), a);
    EXPECT_EQ(At(px, 2, 1, 0), b);
    EXPECT_EQ(At(px, 2, 0, 1), c);
    EXPECT_EQ(At(px, 2, 1, 1), d);
  }
}

// A row of 4 pixels needs 16 bytes, so a stride of 12 is too short.
TEST_F(RendererBitmapTest, CreateBitmapFromPixelsRejectsBadArguments) {
  const std::vector<uint8_t> px(64 * 4, 0xFF);
  struct Case {
    const char* name;
    const void* pixels;
    int width, height, stride;
  };
  const Case cases[] = {
      {"null pixels", nullptr, 4, 4, 0},    {"width 0", px.data(), 0, 4, 0},
      {"height 0", px.data(), 4, 0, 0},     {"negative width", px.data(), -4, 4, 0},
      {"negative height", px.data(), 4, -1, 0}, {"stride shorter than a row", px.data(), 4, 4, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(renderer.CreateBitmapFromPixels(c.pixels, c.width, c.height, c.stride));
  }
}

TEST_F(RendererBitmapTest, CreateEmptyBitmapNeedsAPositiveSize) {
  EXPECT_FALSE(renderer.CreateEmptyBitmap(0, 10));
  EXPECT_FALSE(renderer.CreateEmptyBitmap(10, 0));
  EXPECT_FALSE(renderer.CreateEmptyBitmap(-3, 10));
  auto bitmap = renderer.CreateEmptyBitmap(10, 7);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixelSize().width, 10u);
  EXPECT_EQ(bitmap->GetPixelSize().height, 7u);
}

// At 192 DPI, 10 x 6 pixels measure 5 x 3 DIPs. Both ways of making a bitmap must give
// premultiplied BGRA.
TEST_F(RendererBitmapTest, BitmapsArePremultipliedBgraAtTheContextDpi) {
  renderer.RT()->SetDpi(192, 192);
  const auto px = SolidBgra(10, 6, kRed);
  for (auto bitmap : {renderer.CreateEmptyBitmap(10, 6), renderer.CreateBitmapFromPixels(px.data(), 10, 6, 0)}) {
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixelFormat().format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(bitmap->GetPixelFormat().alphaMode, D2D1_ALPHA_MODE_PREMULTIPLIED);
    EXPECT_FLOAT_EQ(bitmap->GetSize().width, 5.0f);  // DIPs: pixels x 96 / DPI
    EXPECT_FLOAT_EQ(bitmap->GetSize().height, 3.0f);
  }
}

// A renderer that was initialised but has no target returns null for every bitmap. The drawing
// calls, given null, must return and do nothing.
TEST(RendererBitmapWithoutTarget, MakesNothingAndDrawsNothing) {
  ui::Renderer renderer;
  ASSERT_TRUE(renderer.Init());
  testsupport::TempDir dir;
  const auto pixels = SolidBgra(2, 2, kRed);
  const std::wstring png = dir.Write(L"a.png", EncodeWic(GUID_ContainerFormatPng, pixels, 2, 2));
  EXPECT_FALSE(renderer.CreateBitmapFromPixels(pixels.data(), 2, 2, 0));
  EXPECT_FALSE(renderer.CreateEmptyBitmap(2, 2));
  EXPECT_FALSE(renderer.LoadImageFromFile(png));
  const D2D_RECT_F r{0, 0, 4, 4};
  renderer.DrawBitmap(nullptr, r, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  renderer.DrawBitmapHQ(nullptr, r, 1, D2D1_INTERPOLATION_MODE_LINEAR);
  renderer.DrawBitmapSharpened(nullptr, r, 1, D2D1_INTERPOLATION_MODE_LINEAR);
  renderer.FillRectWithBitmap(nullptr, r);
}

TEST_F(RendererBitmapTest, LoadsPngPremultiplied) {
  // Straight alpha 128, which premultiplies to about 200 * 128 / 255 = 100.4, 50.2 and 25.1. The
  // tolerance of 1 admits either rounding.
  const std::vector<uint8_t> straight = {200, 100, 50, 128};
  const auto path = dir.Write(L"one.png", EncodeWic(GUID_ContainerFormatPng, straight, 1, 1));
  auto bitmap = renderer.LoadImageFromFile(path);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->GetPixelSize().width, 1u);
  ASSERT_EQ(bitmap->GetPixelSize().height, 1u);
  const Px p = At(ReadPixels(bitmap.Get()), 1, 0, 0);
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_NEAR(p[1], 50, 1);
  EXPECT_NEAR(p[2], 25, 1);
  EXPECT_EQ(p[3], 128);
}

TEST_F(RendererBitmapTest, TallImageArrivesWhole) {
  // 1500 rows cross two strip boundaries and end in a short strip; every row is different.
  const int w = 3, h = 1500;
  std::vector<uint8_t> src;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.insert(src.end(), {uint8_t(y & 0xFF), uint8_t(y >> 8), uint8_t(x * 60), 255});
  const auto path = dir.Write(L"tall.png", EncodeWic(GUID_ContainerFormatPng, src, w, h));
  auto bitmap = renderer.LoadImageFromFile(path);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->GetPixelSize().height, UINT32(h));
  EXPECT_EQ(ReadPixels(bitmap.Get()), src);
}

TEST_F(RendererBitmapTest, UnreadableFilesLoadAsNothing) {
  const auto png = EncodeWic(GUID_ContainerFormatPng, SolidBgra(8, 8, kRed), 8, 8);
  ASSERT_FALSE(png.empty());
  testsupport::GifImage gif;
  // A screen of 65535 x 65535 with no frames at all.
  gif.screenWidth = gif.screenHeight = 65535;
  gif.palette = {{255, 0, 0}, {0, 0, 255}};
  std::vector<uint8_t> gifHeader = testsupport::WriteGif(gif);
  gifHeader.pop_back();  // the trailer
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {L"empty.png", {}},
      {L"text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
      {L"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 40)},
      {L"huge.bmp", BmpHeaderOnly(65535, 65535)},
      {L"no-frames.gif", gifHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    const auto path = dir.Write(c.name, c.bytes);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(renderer.LoadImageFromFile(path));
  }
  EXPECT_FALSE(renderer.LoadImageFromFile(dir.Path() + L"\\missing.png"));
}

TEST_F(RendererBitmapTest, IconLoadsItsLargestImage) {
  // The 256 entry is stored with the size byte 0. The loaded bitmap must be that blue 256 x 256
  // image.
  const auto path = dir.Write(L"app.ico", MakeIco({{16, kRed}, {256, kBlue}, {32, kGreen}}));
  auto bitmap = renderer.LoadImageFromFile(path);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixelSize().width, 256u);
  EXPECT_EQ(bitmap->GetPixelSize().height, 256u);
  EXPECT_EQ(At(ReadPixels(bitmap.Get()), 256, 100, 100), kBlue);
}

TEST_F(RendererBitmapTest, IconWithEqualLargestImagesTakesTheFirst) {
  // Two entries share the largest size, 32. The red one, listed first, must win over the green
  // one.
  const auto path = dir.Write(L"twins.ico", MakeIco({{16, kBlue}, {32, kRed}, {32, kGreen}}));
  auto bitmap = renderer.LoadImageFromFile(path);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixelSize().width, 32u);
  EXPECT_EQ(At(ReadPixels(bitmap.Get()), 32, 5, 5), kRed);
}

TEST_F(RendererBitmapTest, DrawingFunctionsPlaceTheWholeBitmapInDest) {
  const auto src = QuadrantPixels();
  auto bitmap = renderer.CreateBitmapFromPixels(src.data(), 4, 4, 0);
  ASSERT_TRUE(bitmap);
  struct Case {
    const char* name;
    D2D_RECT_F dest;
    std::function<void(const D2D_RECT_F&)> draw;
  };
  ID2D1Bitmap* b = bitmap.Get();
  const auto nearest = D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  // With dest 8..24, each quadrant is 8 pixels wide, so centre(1, 0) samples (20, 12). With the
  // 1:1 dest 8..12, quadrants are 2 wide and centre(0, 0) samples (9, 9).
  const Case cases[] = {
      {"DrawBitmap, scaled x4", {8, 8, 24, 24},
       [&](const D2D_RECT_F& d) { renderer.DrawBitmap(b, d, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR); }},
      {"DrawBitmapHQ, scaled x4", {8, 8, 24, 24}, [&](const D2D_RECT_F& d) { renderer.DrawBitmapHQ(b, d, 1, nearest); }},
      // Amount 0 is the identity kernel, so the sharpened and the fallback drawing agree.
      {"DrawBitmapSharpened, 1:1", {8, 8, 12, 12},
       [&](const D2D_RECT_F& d) { renderer.DrawBitmapSharpened(b, d, 0, nearest); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draw([&] { c.draw(c.dest); });
    const float qw = (c.dest.right - c.dest.left) / 2, qh = (c.dest.bottom - c.dest.top) / 2;
    auto centre = [&](int qx, int qy) {
      return screen.Pixel(int(c.dest.left + qw * qx + qw / 2), int(c.dest.top + qh * qy + qh / 2));
    };
    EXPECT_EQ(centre(0, 0), kRed);
    EXPECT_EQ(centre(1, 0), kGreen);
    EXPECT_EQ(centre(0, 1), kBlue);
    // Half-opaque white over the white clear leaves blue near 255: 128 + 255 * (1 - 0.5) = 255.5.
    const Px halfWhiteOverWhite = centre(1, 1);
    EXPECT_NEAR(halfWhiteOverWhite[0], 255, 1);
    // One pixel left of dest, and the first pixel past its bottom-right corner. Both must still be
    // white.
    EXPECT_EQ(screen.Pixel(int(c.dest.left) - 1, int(c.dest.top)), kWhite);
    EXPECT_EQ(screen.Pixel(int(c.dest.right), int(c.dest.bottom)), kWhite);
  }
}

// Blue drawn over transparent black. Opacity 0.5 leaves blue and alpha near 128, and 0.25 leaves
// them near 64, within 2.
TEST_F(RendererBitmapTest, OpacityScalesTheBitmap) {
  const auto src = SolidBgra(2, 2, kBlue);
  auto bitmap = renderer.CreateBitmapFromPixels(src.data(), 2, 2, 0);
  ASSERT_TRUE(bitmap);
  renderer.BeginDraw();
  renderer.Clear(D2D1::ColorF(0, 0, 0, 0));
  renderer.DrawBitmap(bitmap.Get(), {0, 0, 10, 10}, 0.5f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  renderer.DrawBitmapHQ(bitmap.Get(), {20, 0, 30, 10}, 0.25f, D2D1_INTERPOLATION_MODE_LINEAR);
  ASSERT_HRESULT_SUCCEEDED(renderer.EndDraw());
  ASSERT_TRUE(screen.ReadBack());
  const Px half = screen.Pixel(5, 5), quarter = screen.Pixel(25, 5);
  EXPECT_NEAR(half[0], 128, 2);
  EXPECT_NEAR(half[3], 128, 2);
  EXPECT_NEAR(quarter[0], 64, 2);
  EXPECT_NEAR(quarter[3], 64, 2);
}

TEST_F(RendererBitmapTest, BitmapWithoutAlphaDrawsOpaqueAndLeavesSourceOverBlend) {
  // The alpha bytes are 0: a bitmap that ignores alpha must still show its colours.
  const auto src = SolidBgra(2, 2, {0, 0, 255, 0});
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE));
  ComPtr<ID2D1Bitmap1> bitmap;
  ASSERT_HRESULT_SUCCEEDED(renderer.RT()->CreateBitmap(D2D1::SizeU(2, 2), src.data(), 8, &props, &bitmap));
  // The blend mode is checked between the calls, while the drawing is still open.
  Draw([&] {
    renderer.DrawBitmap(bitmap.Get(), {0, 0, 10, 10}, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    EXPECT_EQ(renderer.RT()->GetPrimitiveBlend(), D2D1_PRIMITIVE_BLEND_SOURCE_OVER);
    renderer.DrawBitmapHQ(bitmap.Get(), {20, 0, 30, 10}, 1, D2D1_INTERPOLATION_MODE_LINEAR);
    EXPECT_EQ(renderer.RT()->GetPrimitiveBlend(), D2D1_PRIMITIVE_BLEND_SOURCE_OVER);
  });
  EXPECT_EQ(screen.Pixel(5, 5), kRed);
  EXPECT_EQ(screen.Pixel(25, 5), kRed);
}

// The translation moves the 4 x 4 bitmap to x 20..24 and y 10..14. (1, 1), where it would sit
// without the transform, must stay white. The target's transform must read back unchanged after
// the call.
TEST_F(RendererBitmapTest, SharpenedDrawingFollowsAndKeepsTheTransform) {
  const auto src = SolidBgra(4, 4, kGreen);
  auto bitmap = renderer.CreateBitmapFromPixels(src.data(), 4, 4, 0);
  ASSERT_TRUE(bitmap);
  const D2D1::Matrix3x2F shift = D2D1::Matrix3x2F::Translation(20, 10);
  D2D1::Matrix3x2F after;
  Draw([&] {
    renderer.RT()->SetTransform(shift);
    renderer.DrawBitmapSharpened(bitmap.Get(), {0, 0, 4, 4}, 0.5f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    renderer.RT()->GetTransform(&after);
    renderer.RT()->SetTransform(D2D1::Matrix3x2F::Identity());
  });
  EXPECT_EQ(std::memcmp(&after, &shift, sizeof after), 0);
  EXPECT_EQ(screen.Pixel(21, 11), kGreen);  // inside, away from the edges a kernel would touch
  EXPECT_EQ(screen.Pixel(1, 1), kWhite);
}

TEST_F(RendererBitmapTest, FillRectWithBitmapTilesFromTheOrigin) {
  const Px tile[4] = {kRed, kGreen, kBlue, {0, 0, 0, 255}};
  std::vector<uint8_t> src;
  for (const Px& c : tile) src.insert(src.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
  auto bitmap = renderer.CreateBitmapFromPixels(src.data(), 2, 2, 0);
  ASSERT_TRUE(bitmap);
  Draw([&] { renderer.FillRectWithBitmap(bitmap.Get(), {3, 3, 9, 9}); });
  for (int y = 3; y < 9; ++y)
    for (int x = 3; x < 9; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // The tile repeats from the target's origin, not from the rect's corner. So (3, 3) takes
      // tile[3], black, not red.
      EXPECT_EQ(screen.Pixel(x, y), tile[(y % 2) * 2 + x % 2]);
    }
  EXPECT_EQ(screen.Pixel(2, 2), kWhite);
  EXPECT_EQ(screen.Pixel(9, 9), kWhite);
}

// With a null bitmap, every call draws nothing, so CountNear must report all 48 * 48 = 2304 pixels
// as the cleared white.
TEST_F(RendererBitmapTest, NullBitmapDrawsNothing) {
  const D2D_RECT_F r{0, 0, 48, 48};
  Draw([&] {
    renderer.DrawBitmap(nullptr, r, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    renderer.DrawBitmapHQ(nullptr, r, 1, D2D1_INTERPOLATION_MODE_LINEAR);
    renderer.DrawBitmapSharpened(nullptr, r, 1, D2D1_INTERPOLATION_MODE_LINEAR);
    renderer.FillRectWithBitmap(nullptr, r);
  });
  EXPECT_EQ(screen.CountNear(255, 255, 255, 0), 48 * 48);
}

}  // namespace
