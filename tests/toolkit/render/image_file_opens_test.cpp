// How often the toolkit's image loading asks the imaging component to open a file: once per load,
// whether the file ends as a still bitmap, an animation or a refusal. A damaged file can cost the
// component seconds per opening (a 321-byte PNG with a damaged iCCP chunk took 5.9 s under Wine),
// so the image views' loads (ui_image_load_file and the image sources) open it once for both the
// animated player and the still loader. The renderer is given a factory that counts the openings
// (from a file name or from the file's bytes in a stream) and hands every call on to the real one.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/image_file_check.h"
#include "toolkit/render/image_source.h"
#include "toolkit/render/renderer.h"
#include "toolkit/window/image_view.h"

namespace {

using Microsoft::WRL::ComPtr;

// The real imaging factory with its file openings counted.
class CountingWicFactory : public IWICImagingFactory {
 public:
  explicit CountingWicFactory(ComPtr<IWICImagingFactory> inner) : inner_(std::move(inner)) {}
  virtual ~CountingWicFactory() = default;

  int opens = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IWICImagingFactory)) {
      *out = static_cast<IWICImagingFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR name, const GUID* vendor, DWORD access,
                                                      WICDecodeOptions options, IWICBitmapDecoder** out) override {
    ++opens;
    return inner_->CreateDecoderFromFilename(name, vendor, access, options, out);
  }
  HRESULT STDMETHODCALLTYPE CreateDecoderFromStream(IStream* s, const GUID* v, WICDecodeOptions o,
                                                    IWICBitmapDecoder** out) override {
    ++opens;
    return inner_->CreateDecoderFromStream(s, v, o, out);
  }
  HRESULT STDMETHODCALLTYPE CreateDecoderFromFileHandle(ULONG_PTR f, const GUID* v, WICDecodeOptions o,
                                                        IWICBitmapDecoder** out) override {
    return inner_->CreateDecoderFromFileHandle(f, v, o, out);
  }
  HRESULT STDMETHODCALLTYPE CreateComponentInfo(REFCLSID c, IWICComponentInfo** out) override {
    return inner_->CreateComponentInfo(c, out);
  }
  HRESULT STDMETHODCALLTYPE CreateDecoder(REFGUID f, const GUID* v, IWICBitmapDecoder** out) override {
    return inner_->CreateDecoder(f, v, out);
  }
  HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID f, const GUID* v, IWICBitmapEncoder** out) override {
    return inner_->CreateEncoder(f, v, out);
  }
  HRESULT STDMETHODCALLTYPE CreatePalette(IWICPalette** out) override { return inner_->CreatePalette(out); }
  HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter** out) override {
    return inner_->CreateFormatConverter(out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** out) override {
    return inner_->CreateBitmapScaler(out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapClipper(IWICBitmapClipper** out) override {
    return inner_->CreateBitmapClipper(out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFlipRotator(IWICBitmapFlipRotator** out) override {
    return inner_->CreateBitmapFlipRotator(out);
  }
  HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** out) override { return inner_->CreateStream(out); }
  HRESULT STDMETHODCALLTYPE CreateColorContext(IWICColorContext** out) override {
    return inner_->CreateColorContext(out);
  }
  HRESULT STDMETHODCALLTYPE CreateColorTransformer(IWICColorTransform** out) override {
    return inner_->CreateColorTransformer(out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmap(UINT w, UINT h, REFWICPixelFormatGUID f, WICBitmapCreateCacheOption o,
                                         IWICBitmap** out) override {
    return inner_->CreateBitmap(w, h, f, o, out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource* s, WICBitmapCreateCacheOption o,
                                                   IWICBitmap** out) override {
    return inner_->CreateBitmapFromSource(s, o, out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSourceRect(IWICBitmapSource* s, UINT x, UINT y, UINT w, UINT h,
                                                       IWICBitmap** out) override {
    return inner_->CreateBitmapFromSourceRect(s, x, y, w, h, out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromMemory(UINT w, UINT h, REFWICPixelFormatGUID f, UINT stride, UINT size,
                                                   BYTE* bytes, IWICBitmap** out) override {
    return inner_->CreateBitmapFromMemory(w, h, f, stride, size, bytes, out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromHBITMAP(HBITMAP b, HPALETTE p, WICBitmapAlphaChannelOption o,
                                                    IWICBitmap** out) override {
    return inner_->CreateBitmapFromHBITMAP(b, p, o, out);
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromHICON(HICON i, IWICBitmap** out) override {
    return inner_->CreateBitmapFromHICON(i, out);
  }
  HRESULT STDMETHODCALLTYPE CreateComponentEnumerator(DWORD types, DWORD options, IEnumUnknown** out) override {
    return inner_->CreateComponentEnumerator(types, options, out);
  }
  HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromDecoder(IWICBitmapDecoder* d,
                                                                 IWICFastMetadataEncoder** out) override {
    return inner_->CreateFastMetadataEncoderFromDecoder(d, out);
  }
  HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromFrameDecode(IWICBitmapFrameDecode* f,
                                                                     IWICFastMetadataEncoder** out) override {
    return inner_->CreateFastMetadataEncoderFromFrameDecode(f, out);
  }
  HRESULT STDMETHODCALLTYPE CreateQueryWriter(REFGUID f, const GUID* v, IWICMetadataQueryWriter** out) override {
    return inner_->CreateQueryWriter(f, v, out);
  }
  HRESULT STDMETHODCALLTYPE CreateQueryWriterFromReader(IWICMetadataQueryReader* r, const GUID* v,
                                                        IWICMetadataQueryWriter** out) override {
    return inner_->CreateQueryWriterFromReader(r, v, out);
  }

 private:
  ComPtr<IWICImagingFactory> inner_;
  LONG refs_ = 1;
};

// A PNG whose iCCP chunk has a damaged length: it swallows the image data that follows, yet still
// ends inside the file (so the toolkit's own header check lets the imaging component decide), and
// the component finds no image data and refuses the file.
std::vector<uint8_t> PngWithDamagedIccp() {
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(16, 16), 16, 16);
  // Profile name "ICC", its terminator, deflate method 0, then a few bytes of profile.
  const std::vector<uint8_t> payload = {'I', 'C', 'C', 0, 0, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01};
  // The PNG's chunks after IHDR, up to IEND (its last 12 bytes): what the damaged length swallows,
  // leaving the last four bytes before IEND to stand for the chunk's CRC.
  constexpr size_t kAfterIhdr = 8 + 8 + 13 + 4;
  const uint32_t swallowed = uint32_t(png.size() - 12 - kAfterIhdr);
  return testsupport::InsertPngChunk(png, "iCCP", uint32_t(payload.size()) + swallowed - 4, payload);
}

// A 4 x 4 GIF of one solid frame per colour index.
std::vector<uint8_t> SolidGif(const std::vector<uint8_t>& indices) {
  return testsupport::WriteGif(testsupport::SolidFramesGif(4, 4, indices, 0));
}

class ImageFileOpensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen.Ok());
    counting = new CountingWicFactory(renderer.WICFactory());
    factory.Attach(counting);
    ASSERT_TRUE(renderer.Init(renderer.Factory(), renderer.DWFactory(), factory.Get()));
  }

  // The openings one call makes.
  template <class Call>
  int Opens(Call call) {
    const int before = counting->opens;
    call();
    return counting->opens - before;
  }

  ui::Renderer renderer;
  testsupport::Offscreen screen{renderer, 16, 16};
  CountingWicFactory* counting = nullptr;  // kept alive by `factory`
  ComPtr<IWICImagingFactory> factory;
  testsupport::TempDir dir;
};

TEST_F(ImageFileOpensTest, ARefusedFileIsOpenedOnceByEveryLoad) {
  const std::vector<uint8_t> damaged = PngWithDamagedIccp();
  for (const wchar_t* name : {L"damaged.png", L"damaged.gif"}) {
    const std::wstring path = dir.Write(name, damaged);
    SCOPED_TRACE(testing::PrintToString(path));
    ASSERT_TRUE(ui::ImageBytesClaimsFit(damaged.data(), damaged.size()))
        << "the imaging component must be the one to refuse it";
    EXPECT_EQ(Opens([&] { EXPECT_FALSE(renderer.LoadImageFromFile(path)); }), 1);
    EXPECT_EQ(Opens([&] {
                ui::ImageViewWidget view;  // the road of ui_image_load_file
                view.LoadFromFile(path, renderer);
                EXPECT_EQ(view.GetBitmap(), nullptr);
                EXPECT_FALSE(view.IsAnimated());
              }),
              1);
    EXPECT_EQ(Opens([&] { EXPECT_FALSE(ui::IImageSource::CreateFromFile(path, renderer)); }), 1);
  }
}

TEST_F(ImageFileOpensTest, StillAndAnimatedFilesAreOpenedOnceEach) {
  const std::wstring still = dir.Write(L"still.png", testsupport::EncodePngWic(testsupport::GradientBgra(20, 10), 20, 10));
  const std::wstring animated = dir.Write(L"animated.gif", SolidGif({1, 2, 3}));
  const std::wstring oneFrame = dir.Write(L"one.gif", SolidGif({1}));
  const struct {
    const std::wstring* path;
    bool animates;
    int width;
  } cases[] = {{&still, false, 20}, {&animated, true, 4}, {&oneFrame, false, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(*c.path));
    ui::ImageViewWidget view;
    EXPECT_EQ(Opens([&] { view.LoadFromFile(*c.path, renderer); }), 1);
    EXPECT_EQ(view.IsAnimated(), c.animates);
    ASSERT_NE(view.GetBitmap(), nullptr);
    EXPECT_EQ(int(view.GetBitmap()->GetPixelSize().width), c.width);
    view.SetBitmap(nullptr);
    std::unique_ptr<ui::IImageSource> source;
    EXPECT_EQ(Opens([&] { source = ui::IImageSource::CreateFromFile(*c.path, renderer); }), 1);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Width(), c.width);
    EXPECT_EQ(source->FrameCount() > 1, c.animates);
  }
}

}  // namespace
