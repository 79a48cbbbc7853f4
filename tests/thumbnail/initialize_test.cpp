// Initialize: the temporary copy (its extension from the stream's name or its first bytes, its
// content, its unique name) and the copy's life, which ends with the provider's.
#include "tests/thumbnail/thumb_test_util.h"

namespace thumbtest {
namespace {

// 64 bytes that start with `head`, the rest filler that matches no signature.
std::vector<uint8_t> Starting(std::initializer_list<uint8_t> head, size_t size = 64) {
  std::vector<uint8_t> bytes(head);
  while (bytes.size() < size) bytes.push_back(uint8_t('z'));
  return bytes;
}

std::vector<uint8_t> StartingText(const char* text, size_t offset = 0, std::vector<uint8_t> bytes = {}) {
  if (bytes.empty()) bytes = Starting({});
  memcpy(bytes.data() + offset, text, strlen(text));
  return bytes;
}

std::wstring Extension(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t slash = path.find_last_of(L'\\');
  return dot == std::wstring::npos || dot < slash ? L"" : path.substr(dot);
}

class InitializeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll_.Loaded());
    ASSERT_TRUE(TempCopies().empty());
  }
  void TearDown() override {
    EXPECT_TRUE(TempCopies().empty());
    EXPECT_EQ(dll_.canUnloadNow(), S_OK);
  }
  ThumbDll dll_;
};

TEST_F(InitializeTest, CopyTakesTheStreamsExtensionOrOneGuessedFromItsFirstBytes) {
  DebugLines debug;
  const std::vector<uint8_t> png = Starting({0x89, 0x50, 0x4E, 0x47});
  const std::vector<uint8_t> tiffLe = Starting({0x49, 0x49, 0x2A, 0x00});
  const std::vector<uint8_t> tiffBe = Starting({0x4D, 0x4D, 0x00, 0x2A});
  struct Case {
    const wchar_t* name;  // null: the stream has no name
    std::vector<uint8_t> bytes;
    const wchar_t* extension;
  };
  const Case cases[] = {
      // The stream's own extension, kept as it is (the sniffing test is case-sensitive).
      {L"photo.CR2", png, L".CR2"},
      {L"photo.BIN", png, L".BIN"},
      {L"C:\\some.folder\\holiday.JpEg", png, L".JpEg"},
      {L"a.abcdefghijklmnopqrstuvwxyz0123456789", png, L".abcdefghijklmnopqrstuvwxyz0123"},
      // Named ".bin" or ".tmp", nameless, or without a dot: the first bytes decide.
      {L"photo.bin", png, L".png"},
      {L"~copy.tmp", Starting({0xFF, 0xD8, 0xFF}), L".jpg"},
      {L"no extension", png, L".png"},
      {nullptr, Starting({0xFF, 0xD8, 0xFF, 0xE1}), L".jpg"},
      {nullptr, StartingText("WEBP", 8, StartingText("RIFF")), L".webp"},
      {nullptr, StartingText("ftypavif", 4), L".avif"},
      {nullptr, StartingText("ftypavis", 4), L".avif"},
      {nullptr, StartingText("ftypheic", 4), L".heic"},
      {nullptr, StartingText("ftypheix", 4), L".heic"},
      {nullptr, StartingText("ftypmif1", 4), L".heif"},
      {nullptr, StartingText("ftypisom", 4), L".bin"},
      {nullptr, StartingText("8BPS"), L".psd"},
      {nullptr, StartingText("CR", 8, tiffLe), L".cr2"},
      {nullptr, StartingText("CR", 8, tiffBe), L".cr2"},
      {nullptr, tiffLe, L".dng"},
      {nullptr, tiffBe, L".dng"},
      {nullptr, StartingText("%!PS-Adobe-3.0 EPSF"), L".eps"},
      {nullptr, Starting({0xC5, 0xD0, 0xD3, 0xC6}), L".eps"},
      {nullptr, StartingText("%PDF-1.7"), L".ai"},
      {nullptr, StartingText("FUJIFILMCCD-RAW 0201"), L".raf"},
      {nullptr, Starting({0xFF, 0xD8, 0xFF}, 15), L".bin"},  // too short to tell
      {nullptr, Starting({0xFF, 0xD8, 0xFF}, 16), L".jpg"},
      {nullptr, Starting({'G', 'I', 'F', '8'}), L".bin"},
      // A name whose "extension" would put separators or a stream name into the path is not
      // used; the bytes decide instead.
      {L"x.jp\\..\\..\\evil", png, L".png"},
      {L"x.jpg:hidden", png, L".png"},
      {L"x.jpg/../y", png, L".png"},
      {L"ends with a dot.", png, L".png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name ? c.name : L"(no name)") + " -> " + Narrow(c.extension));
    ComPtr<IInitializeWithStream> provider = dll_.Provider();
    ASSERT_EQ(provider->Initialize(TestStream::Make(c.bytes, c.name).Get(), STGM_READ), S_OK);
    const std::vector<std::wstring> copies = TempCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Extension(copies[0]), c.extension);
    EXPECT_EQ(copies[0].rfind(TempFolder(), 0), 0u) << "the copy lies in the temporary folder itself";
    // The sniffing read was undone: the copy holds the whole stream.
    EXPECT_TRUE(ReadFileBytes(copies[0]) == c.bytes);
    provider.Reset();
    EXPECT_TRUE(TempCopies().empty());
  }
  EXPECT_TRUE(DebugLines::Has(L"Init ext=.raf"));
}

TEST_F(InitializeTest, StreamWhoseStatFailsIsSniffed) {
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  TestStream::Faults faults;
  faults.statFails = true;
  ASSERT_EQ(provider->Initialize(TestStream::Make(Starting({0xFF, 0xD8, 0xFF}), L"a.png", faults).Get(), 0), S_OK);
  ASSERT_EQ(TempCopies().size(), 1u);
  EXPECT_EQ(Extension(TempCopies()[0]), L".jpg");
}

TEST_F(InitializeTest, LargeStreamIsCopiedWholeAcrossManyBlocks) {
  std::vector<uint8_t> bytes(3 * 65536 + 12345);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) b = uint8_t((state = state * 1103515245u + 12345u) >> 16);
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  ASSERT_EQ(provider->Initialize(MemStream(bytes).Get(), STGM_READ), S_OK);
  ASSERT_EQ(TempCopies().size(), 1u);
  EXPECT_TRUE(ReadFileBytes(TempCopies()[0]) == bytes);
}

TEST_F(InitializeTest, ReadFailureIsAFailedCopyAtAnyPoint) {
  // Failing at the start, in the sniffing read of a nameless stream, and after whole blocks.
  struct Case {
    const wchar_t* name;
    int64_t failAfter;
  };
  for (const Case& c : {Case{L"a.jpg", 0}, Case{nullptr, 0}, Case{L"a.jpg", 65536}, Case{nullptr, 65536 + 64}}) {
    std::vector<uint8_t> bytes = Starting({0xFF, 0xD8, 0xFF}, 3 * 65536);
    TestStream::Faults faults;
    faults.failReadsAfter = c.failAfter;
    ComPtr<IInitializeWithStream> provider = dll_.Provider();
    EXPECT_EQ(provider->Initialize(TestStream::Make(bytes, c.name, faults).Get(), STGM_READ), E_FAIL) << c.failAfter;
    EXPECT_TRUE(TempCopies().empty()) << "a cut copy is never left behind";
    EXPECT_TRUE(LogHas(L"stream read FAILED"));
    ComPtr<IThumbnailProvider> thumbs;
    ASSERT_EQ(provider.As(&thumbs), S_OK);
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    EXPECT_EQ(thumbs->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED);
  }
}

TEST_F(InitializeTest, SniffedStreamIsCopiedWholeWhetherOrNotItCanSeekBack) {
  std::vector<uint8_t> bytes = Starting({0x89, 0x50, 0x4E, 0x47}, 65536 + 100);
  for (size_t i = 4; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  {
    // A stream that cannot seek stays after the sniffed bytes; the copy starts with them.
    TestStream::Faults faults;
    faults.seekFails = true;
    ComPtr<IInitializeWithStream> provider = dll_.Provider();
    ASSERT_EQ(provider->Initialize(TestStream::Make(bytes, L"x.bin", faults).Get(), STGM_READ), S_OK);
    ASSERT_EQ(TempCopies().size(), 1u);
    EXPECT_EQ(Extension(TempCopies()[0]), L".png");
    EXPECT_TRUE(ReadFileBytes(TempCopies()[0]) == bytes);
  }
  {
    // A short stream without seeking: only the sniffed bytes exist.
    const std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + 20);
    TestStream::Faults faults;
    faults.seekFails = true;
    ComPtr<IInitializeWithStream> provider = dll_.Provider();
    ASSERT_EQ(provider->Initialize(TestStream::Make(shortBytes, nullptr, faults).Get(), STGM_READ), S_OK);
    ASSERT_EQ(TempCopies().size(), 1u);
    EXPECT_TRUE(ReadFileBytes(TempCopies()[0]) == shortBytes);
  }
  {
    // A seek that lands elsewhere than the start would lose bytes: the copy fails instead.
    TestStream::Faults faults;
    faults.seekWanders = true;
    ComPtr<IInitializeWithStream> provider = dll_.Provider();
    EXPECT_EQ(provider->Initialize(TestStream::Make(bytes, L"x.tmp", faults).Get(), STGM_READ), E_FAIL);
    EXPECT_TRUE(TempCopies().empty());
  }
}

TEST_F(InitializeTest, StreamThatClaimsMoreThanAskedIsRefusedAndItsCopyDeleted) {
  TestStream::Faults faults;
  faults.overclaim = true;
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  EXPECT_EQ(provider->Initialize(TestStream::Make(std::vector<uint8_t>(1000, 7), L"a.jpg", faults).Get(), 0), E_FAIL);
  EXPECT_TRUE(TempCopies().empty());
  EXPECT_TRUE(LogHas(L"tmp write FAILED"));
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(provider.As(&thumbs), S_OK);
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  EXPECT_EQ(thumbs->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED);
}

TEST_F(InitializeTest, TemporaryFolderThatCannotTakeTheCopy) {
  wchar_t saved[MAX_PATH] = {};
  const DWORD had = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", L"C:\\talvo-no-such-folder\\deeper\\");
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  const HRESULT hr = provider->Initialize(MemStream(Starting({0xFF, 0xD8, 0xFF})).Get(), STGM_READ);
  SetEnvironmentVariableW(L"TMP", had ? saved : nullptr);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(LogHas(L"tmp create FAILED"));
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(provider.As(&thumbs), S_OK);
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  EXPECT_EQ(thumbs->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED);
  provider.Reset();  // nothing to delete, nothing else touched
}

TEST_F(InitializeTest, EachProviderOwnsItsCopyUntilItsLastRelease) {
  const std::vector<uint8_t> a = Starting({0xFF, 0xD8, 0xFF}), b = Starting({0x89, 0x50, 0x4E, 0x47});
  ComPtr<IInitializeWithStream> first = dll_.Provider(), second = dll_.Provider();
  ASSERT_EQ(first->Initialize(MemStream(a).Get(), STGM_READ), S_OK);
  ASSERT_EQ(second->Initialize(MemStream(a).Get(), STGM_READ), S_OK);
  std::vector<std::wstring> copies = TempCopies();
  ASSERT_EQ(copies.size(), 2u) << "two providers on one thread never share a name";

  // A second Initialize replaces the provider's copy and leaves no file behind.
  ASSERT_EQ(second->Initialize(TestStream::Make(b, L"again.png").Get(), STGM_READ), S_OK);
  copies = TempCopies();
  ASSERT_EQ(copies.size(), 2u);

  // The copy outlives every reference but the last, whichever interface holds it.
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(first.As(&thumbs), S_OK);
  first.Reset();
  EXPECT_EQ(TempCopies().size(), 2u);
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE);
  thumbs.Reset();
  copies = TempCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Extension(copies[0]), L".png");
  second.Reset();
}

}  // namespace
}  // namespace thumbtest
