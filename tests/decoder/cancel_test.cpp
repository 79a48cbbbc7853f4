// The cancel value is read while a decode runs: set once the decoder is provably midway through
// making the pixels, it ends the decode with a failure and leaves nothing behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/psd_writer.h"

namespace {

// For its lifetime, sets `*cancel` at the first "eval" signal of any image, from whatever thread
// libvips reports progress on. An emission hook runs before the handlers of the same emission,
// so the decoder's own handler already sees the value.
class CancelAtFirstEval {
 public:
  explicit CancelAtFirstEval(int* cancel) : cancel_(cancel) {
    // The image class makes its signals when first used; no image may have been made yet.
    gpointer imageClass = g_type_class_ref(VIPS_TYPE_IMAGE);
    signal_ = g_signal_lookup("eval", VIPS_TYPE_IMAGE);
    g_type_class_unref(imageClass);
    hook_ = g_signal_add_emission_hook(signal_, 0, &OnEval, this, nullptr);
  }
  ~CancelAtFirstEval() { g_signal_remove_emission_hook(signal_, hook_); }
  CancelAtFirstEval(const CancelAtFirstEval&) = delete;
  CancelAtFirstEval& operator=(const CancelAtFirstEval&) = delete;
  bool Fired() const { return fired_.load(); }

 private:
  static gboolean OnEval(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
    auto* self = static_cast<CancelAtFirstEval*>(data);
    if (!self->fired_.exchange(true)) __atomic_store_n(self->cancel_, 1, __ATOMIC_SEQ_CST);
    return TRUE;  // stays connected until the destructor removes it
  }

  int* cancel_;
  guint signal_ = 0;
  gulong hook_ = 0;
  std::atomic<bool> fired_{false};
};

class CancelTest : public ::testing::Test {
 protected:
  void SetUp() override { dectest::EnsureVips(); }

  // Decodes with a cancel value that is set at the first progress report of libvips' rendering
  // (its "eval" signal, which the decoder asks for whenever it is given a cancel value): by then
  // the decoder has opened the file and is computing pixels, and it cannot have returned yet.
  // The decode must report "cancelled" and hold nothing.
  void ExpectCancelled(const std::wstring& path, int (*decode)(const wchar_t*, DecodeResult*, const int*)) {
    int cancel = 0;
    CancelAtFirstEval hook(&cancel);
    dectest::Result r;
    const int ok = decode(path.c_str(), &r, &cancel);
    EXPECT_TRUE(hook.Fired()) << "the decode rendered nothing through libvips";
    EXPECT_EQ(ok, 0);
    EXPECT_STREQ(r->decoderName, "cancelled");
    EXPECT_EQ(r->pixels, nullptr);
    EXPECT_EQ(r->allocation, nullptr);
  }

  static DWORD Handles() {
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return n;
  }

  testsupport::TempDir dir_;
};

// Noise keeps the files large and slow to decode (about 8000 x 6000 pixels).
vips::VImage Noise(int w, int h) {
  return vips::VImage::gaussnoise(w, h, vips::VImage::option()->set("sigma", 60.0)->set("mean", 128.0))
      .cast(VIPS_FORMAT_UCHAR)
      .bandjoin({vips::VImage::gaussnoise(w, h).cast(VIPS_FORMAT_UCHAR), vips::VImage::black(w, h)})
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

TEST_F(CancelTest, StopsJpegAndPngDecodesMidwayWithoutLeaks) {
  const auto noise = Noise(8000, 6000);
  const std::wstring jpg = dir_.Path() + L"\\n.jpg", png = dir_.Path() + L"\\n.png";
  dectest::Save(noise, jpg, "[Q=95]");
  dectest::Save(noise, png, "[compression=1]");
  for (const auto& path : {jpg, png}) {
    SCOPED_TRACE(dectest::Utf8(path));
    ExpectCancelled(path, tv_decode_file);  // warms libvips' threads up
    const DWORD before = Handles();
    for (int i = 0; i < 3; ++i) ExpectCancelled(path, tv_decode_file);
    // libvips keeps a pool of worker threads; a leak would grow with every decode.
    EXPECT_LE(Handles(), before + 2);
  }
}

TEST_F(CancelTest, StopsPsdDecodes) {
  testsupport::PsdDoc doc;
  // Large enough that libvips renders it in many strips; the cancel comes at the first of them,
  // after the whole composite has been read.
  doc.width = 2400;
  doc.height = 1600;
  doc.rle = true;
  doc.samples.resize(size_t(doc.width) * doc.height * 3);
  for (size_t i = 0; i < doc.samples.size(); ++i) doc.samples[i] = uint16_t((i * 2654435761u) >> 24);
  const std::wstring path = dir_.Write(L"big.psd", testsupport::WritePsd(doc));
  ExpectCancelled(path, tv_decode_psd);
  ExpectCancelled(path, tv_decode_file);
}

TEST_F(CancelTest, ACancelValueSetBeforehandStopsAtOnce) {
  const std::wstring path = dir_.Path() + L"\\s.png";
  dectest::Save(dectest::Quadrants(64, 64), path);
  const int cancel = 1;
  dectest::Result r;
  EXPECT_EQ(tv_decode_file(path.c_str(), &r, &cancel), 0);
  EXPECT_STREQ(r->decoderName, "cancelled");
  const int go = 0;
  dectest::Result ok;
  EXPECT_EQ(tv_decode_file(path.c_str(), &ok, &go), 1);
}

}  // namespace
