// A shown image never keeps its file open: every road of the toolkit that turns a file into a
// picture (the still loader, the animated player, the image view's file load, the image sources)
// reads the file and closes it, so while the picture is shown, a GIF still playing included,
// other programs and the shell can rename, replace and delete the file. The picture plays on
// from what was read.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/offscreen.h"
#include "tests/support/peak_memory.h"
#include "shared/win/unique_handle.h"
#include "toolkit/render/image_file_stream.h"
#include "toolkit/render/image_source.h"
#include "toolkit/render/renderer.h"
#include "toolkit/window/image_view.h"

namespace {

constexpr uint8_t kRed = 1, kGreen = 2, kBlue = 3;

// A 4 x 4 GIF of one solid frame per colour index.
std::vector<uint8_t> SolidGif(const std::vector<uint8_t>& indices) {
  return testsupport::WriteGif(testsupport::SolidFramesGif(4, 4, indices, 0));
}

// The canvas's first pixel as blue, green, red.
std::array<int, 3> FirstPixel(const uint8_t* canvas) {
  if (!canvas) return {-1, -1, -1};
  return {canvas[0], canvas[1], canvas[2]};
}

// The file is renamed over by another, renamed away, and deleted: each step must succeed.
void ExpectFileIsFree(const std::wstring& path, const std::wstring& other) {
  const std::wstring moved = path + L".moved";
  EXPECT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "rename, error " << GetLastError();
  EXPECT_TRUE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
      << "replace, error " << GetLastError();
  EXPECT_TRUE(DeleteFileW(moved.c_str())) << "delete, error " << GetLastError();
  EXPECT_TRUE(DeleteFileW(path.c_str())) << "delete, error " << GetLastError();
}

class ImageFileReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen.Ok()); }

  // A fresh copy of `bytes` under `name`, and a different file to put in its place.
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    other_ = dir.Write(L"other-" + name, SolidGif({kBlue, kRed}));
    return dir.Write(name, bytes);
  }

  ui::Renderer renderer;
  testsupport::Offscreen screen{renderer, 16, 16};
  testsupport::TempDir dir;
  std::wstring other_;
};

TEST_F(ImageFileReleaseTest, APlayingAnimationPlaysOnFromWhatItRead) {
  const std::wstring path = Write(L"playing.gif", SolidGif({kRed, kGreen, kBlue}));
  std::unique_ptr<ui::Renderer::AnimatedPlayer> player = renderer.OpenAnimatedImage(path);
  ASSERT_TRUE(player);
  EXPECT_EQ(FirstPixel(player->ComposeTo(0)), (std::array<int, 3>{0, 0, 255}));
  ExpectFileIsFree(path, other_);
  // Frames are decoded on demand, after the file went: from the bytes read at the opening.
  EXPECT_EQ(FirstPixel(player->ComposeTo(1)), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(FirstPixel(player->ComposeTo(2)), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(FirstPixel(player->ComposeTo(0)), (std::array<int, 3>{0, 0, 255}));  // from the start again
}

// Every loading road, each holding what it made while the file is taken away.
TEST_F(ImageFileReleaseTest, NoRoadKeepsTheFileOfWhatItShows) {
  const std::vector<uint8_t> animated = SolidGif({kRed, kGreen, kBlue});
  const std::vector<uint8_t> still = testsupport::EncodePngWic(testsupport::GradientBgra(8, 4), 8, 4);
  struct Case {
    const wchar_t* name;
    const std::vector<uint8_t>* bytes;
    // Loads the file and returns what holds the picture (false when nothing was made).
    std::function<bool(ui::Renderer&, const std::wstring&, std::shared_ptr<void>*)> load;
  } cases[] = {
      {L"view.gif", &animated,
       [](ui::Renderer& r, const std::wstring& p, std::shared_ptr<void>* held) {
         auto view = std::make_shared<ui::ImageViewWidget>();
         view->LoadFromFile(p, r);
         *held = view;
         return view->IsAnimated();
       }},
      {L"source.gif", &animated,
       [](ui::Renderer& r, const std::wstring& p, std::shared_ptr<void>* held) {
         std::shared_ptr<ui::IImageSource> source = ui::IImageSource::CreateFromFile(p, r);
         *held = source;
         return source && source->FrameCount() == 3;
       }},
      {L"view.png", &still,
       [](ui::Renderer& r, const std::wstring& p, std::shared_ptr<void>* held) {
         auto view = std::make_shared<ui::ImageViewWidget>();
         view->LoadFromFile(p, r);
         *held = view;
         return view->GetBitmap() != nullptr;
       }},
      {L"source.png", &still,
       [](ui::Renderer& r, const std::wstring& p, std::shared_ptr<void>* held) {
         std::shared_ptr<ui::IImageSource> source = ui::IImageSource::CreateFromFile(p, r);
         *held = source;
         return source && source->Width() == 8;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    const std::wstring path = Write(c.name, *c.bytes);
    std::shared_ptr<void> held;
    ASSERT_TRUE(c.load(renderer, path, &held));
    ExpectFileIsFree(path, other_);
  }
}

// The size is checked in 64 bits before anything is read or allocated: a file past the limit is
// refused as a whole, whatever its header says. The file is sparse, so it costs no disk.
TEST_F(ImageFileReleaseTest, AFileLargerThanAnyPictureNeedsIsRefusedUnread) {
  const std::wstring path = Write(L"huge.gif", SolidGif({kRed, kGreen}));
  {
    win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER end{};
    end.QuadPart = LONGLONG(ui::kMaxImageFileBytes) + 1;
    ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
  }
  testsupport::PeakWatch peak;
  EXPECT_FALSE(ui::ReadImageFileStream(path));
  EXPECT_FALSE(renderer.OpenAnimatedImage(path));
  EXPECT_FALSE(renderer.LoadImageFromFile(path));
  EXPECT_LT(peak.GrownMiB(), 64u);
  ExpectFileIsFree(path, other_);
}

// The stream holds the file's bytes exactly: its size is the file's, not the memory block's,
// which the system may round up.
TEST_F(ImageFileReleaseTest, TheStreamHoldsExactlyTheFilesBytes) {
  for (size_t size : {size_t(1), size_t(13), size_t(4096), size_t(65537)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
    const std::wstring path = dir.Write(L"bytes.bin", bytes);
    Microsoft::WRL::ComPtr<IStream> stream = ui::ReadImageFileStream(path);
    ASSERT_TRUE(stream);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, size);
    std::vector<uint8_t> read(size + 8);
    ULONG got = 0;
    ASSERT_EQ(SUCCEEDED(stream->Read(read.data(), ULONG(read.size()), &got)), true);
    EXPECT_EQ(got, size);
    read.resize(got);
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "the stream holds no handle";
  }
}

}  // namespace
