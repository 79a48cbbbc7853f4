// The folder file list: listing (supported files only, logical order, 10000 at most), selecting
// the opened file, stepping with wrap-around, removing, paths, and the one-time switch to
// Explorer's order at the first step (through a stand-in source here; the real look-up finds no
// Explorer window under Wine and must fall back).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/files/supported_extensions.h"

namespace {

// Reads every entry by writing through the mutable reference that index() returns, then restores
// the saved index so the caller's position is unchanged.
std::vector<std::wstring> names_of(FileList& list) {
  std::vector<std::wstring> names;
  const int saved = list.index();
  for (int i = 0; i < list.count(); ++i) {
    list.index() = i;
    names.push_back(list.currentName());
  }
  list.index() = saved;
  return names;
}

// View-order source that always reports no Explorer window, so the list keeps its own logical
// order and no real shell look-up runs.
bool no_explorer_window(const wchar_t*, NamePredicate, std::vector<std::wstring>&) { return false; }

// A stand-in Explorer window: the names it shows, in its order, filtered like the real look-up.
std::vector<std::wstring> g_explorer_names;
std::wstring g_asked_folder;
int g_explorer_calls = 0;
bool g_predicate_rejects_text = false;

// Copies the configured names that pass the predicate (all of them when it is null) and reports
// success only when any remain, so an empty configured list acts like no window.
bool stand_in_explorer(const wchar_t* folder, NamePredicate predicate, std::vector<std::wstring>& out) {
  ++g_explorer_calls;
  g_asked_folder = folder;
  g_predicate_rejects_text = predicate && !predicate(L"notes.txt");
  out.clear();
  for (const std::wstring& name : g_explorer_names) {
    if (!predicate || predicate(name.c_str())) out.push_back(name);
  }
  return !out.empty();
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.setViewOrderSource(&no_explorer_window);
    g_explorer_names.clear();
    g_asked_folder.clear();
    g_explorer_calls = 0;
  }
  // Creates an empty file in the temporary folder; an empty returned path means the write failed,
  // which is reported without stopping the test.
  std::wstring Make(const std::wstring& name) {
    const std::wstring path = temp_.Write(name, {});
    EXPECT_FALSE(path.empty()) << name.c_str();
    return path;
  }
  // Only builds the path, so it also serves for names that were never created.
  std::wstring In(const std::wstring& name) const { return temp_.Path() + L"\\" + name; }

  testsupport::TempDir temp_;
  FileList list_;
};

TEST_F(FileListTest, ListsSupportedFilesInLogicalOrder) {
  // The expected order Img1.PNG, img2, img02b, img10 shows digit runs compared as numbers and case
  // ignored; notes.txt and x.jpg.txt are left out because their last extension is unsupported.
  for (const wchar_t* name : {L"img10.jpg", L"img2.jpg", L"Img1.PNG", L"notes.txt", L"img02b.gif", L"x.jpg.txt"}) {
    Make(name);
  }
  ASSERT_TRUE(list_.open(In(L"img2.jpg").c_str()));
  EXPECT_EQ(names_of(list_), (std::vector<std::wstring>{L"Img1.PNG", L"img2.jpg", L"img02b.gif", L"img10.jpg"}));
  EXPECT_STREQ(list_.currentName(), L"img2.jpg");
  EXPECT_EQ(list_.index(), 1);
  EXPECT_EQ(std::wstring(list_.dir()), temp_.Path());
  // Opening does not ask for Explorer's order; that waits for the first step.
  EXPECT_TRUE(list_.explorerOrderPending());
}

TEST_F(FileListTest, SelectsTheOpenedFileIgnoringCase) {
  for (const wchar_t* name : {L"a.jpg", L"img2.jpg", L"\u00c4pfel.jpg", L"\u732b.png"}) Make(name);
  struct Case {
    const wchar_t* opened;
    const wchar_t* current;
  };
  // Names are matched without regard to case, including non-ASCII letters; an opened name that is
  // unsupported or absent selects the first entry, while the list still holds all four images.
  for (const Case& c : {Case{L"IMG2.JPG", L"img2.jpg"}, Case{L"\u00e4PFEL.JPG", L"\u00c4pfel.jpg"},
                        Case{L"\u732b.png", L"\u732b.png"}, Case{L"readme.txt", L"a.jpg"},
                        Case{L"gone.jpg", L"a.jpg"}}) {
    SCOPED_TRACE(c.opened);
    ASSERT_TRUE(list_.open(In(c.opened).c_str()));
    EXPECT_EQ(list_.count(), 4);
    EXPECT_STREQ(list_.currentName(), c.current);
  }
}

TEST_F(FileListTest, SubfoldersAreNotListed) {
  Make(L"a.jpg");
  // A folder whose name ends in an image extension must not appear as a file.
  ASSERT_TRUE(CreateDirectoryW(In(L"b.jpg").c_str(), nullptr));
  ASSERT_TRUE(list_.open(In(L"a.jpg").c_str()));
  EXPECT_EQ(names_of(list_), std::vector<std::wstring>{L"a.jpg"});
}

TEST_F(FileListTest, SplitsAtTheLastSeparatorOfEitherKind) {
  Make(L"a.png");
  Make(L"b.png");
  std::wstring forward = temp_.Path();
  std::replace(forward.begin(), forward.end(), L'\\', L'/');
  // dir() keeps the forward slashes as given, while currentPath joins folder and name with a
  // backslash.
  ASSERT_TRUE(list_.open((forward + L"/b.png").c_str()));
  EXPECT_EQ(std::wstring(list_.dir()), forward);
  EXPECT_STREQ(list_.currentName(), L"b.png");
  wchar_t path[MAX_PATH];
  ASSERT_TRUE(list_.currentPath(path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), forward + L"\\b.png");

  // A forward slash after the last backslash still ends the folder.
  ASSERT_TRUE(CreateDirectoryW(In(L"sub").c_str(), nullptr));
  Make(L"sub\\c.png");
  ASSERT_TRUE(list_.open((temp_.Path() + L"\\sub/c.png").c_str()));
  EXPECT_EQ(std::wstring(list_.dir()), temp_.Path() + L"\\sub");
  EXPECT_EQ(names_of(list_), std::vector<std::wstring>{L"c.png"});
}

// With three entries, next from index 2 goes to 0 and prev from 0 goes to 2.
TEST_F(FileListTest, NextAndPrevWrapAround) {
  for (const wchar_t* name : {L"1.jpg", L"2.jpg", L"3.jpg"}) Make(name);
  ASSERT_TRUE(list_.open(In(L"3.jpg").c_str()));
  list_.next();
  EXPECT_STREQ(list_.currentName(), L"1.jpg");
  list_.prev();
  EXPECT_STREQ(list_.currentName(), L"3.jpg");
  list_.prev();
  list_.prev();
  EXPECT_STREQ(list_.currentName(), L"1.jpg");
  list_.prev();
  EXPECT_STREQ(list_.currentName(), L"3.jpg");
}

TEST_F(FileListTest, OneEntryListStaysOnItsEntry) {
  Make(L"only.webp");
  ASSERT_TRUE(list_.open(In(L"only.webp").c_str()));
  list_.next();
  EXPECT_EQ(list_.index(), 0);
  list_.prev();
  EXPECT_EQ(list_.index(), 0);
  EXPECT_STREQ(list_.currentName(), L"only.webp");
}

// Removing b.jpg at index 1 keeps index 1, which now holds c.jpg.
TEST_F(FileListTest, RemoveCurrentKeepsPositionOrWraps) {
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg"}) Make(name);
  ASSERT_TRUE(list_.open(In(L"b.jpg").c_str()));
  list_.removeCurrent();
  EXPECT_EQ(names_of(list_), (std::vector<std::wstring>{L"a.jpg", L"c.jpg"}));
  EXPECT_STREQ(list_.currentName(), L"c.jpg");

  list_.removeCurrent();  // the last entry: the first becomes current
  EXPECT_EQ(list_.count(), 1);
  EXPECT_STREQ(list_.currentName(), L"a.jpg");

  // Removing the only entry leaves index -1, and stepping on the empty list keeps it there.
  list_.removeCurrent();
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(list_.index(), -1);
  EXPECT_STREQ(list_.currentName(), L"");
  list_.removeCurrent();  // nothing left: nothing happens
  EXPECT_EQ(list_.count(), 0);
  list_.next();
  list_.prev();
  EXPECT_EQ(list_.index(), -1);
}

// Sixty files past the cap, plus a text file that must not count.
TEST_F(FileListTest, KeepsTheFirstTenThousandSupportedFiles) {
  constexpr int kFiles = FileList::kMaxFiles + 60;
  for (int i = 0; i < kFiles; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"f%d.jpg", i);
    // Creates each file with CREATE_NEW; the handle wrapper closes the handle at once.
    ASSERT_TRUE(win::UniqueHandle(CreateFileW(In(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)))
        << i;
  }
  Make(L"zz.txt");
  ASSERT_TRUE(list_.open(In(L"f5.jpg").c_str()));
  ASSERT_EQ(list_.count(), FileList::kMaxFiles);
  const auto names = names_of(list_);
  // Names must rise strictly by their number, so the kept entries are in logical rather than plain
  // text order (f10 after f9).
  for (size_t i = 1; i < names.size(); ++i) {
    const auto number = [](const std::wstring& name) { return std::stoi(name.substr(1)); };
    ASSERT_LT(number(names[i - 1]), number(names[i])) << i;
  }
  // Stepping on a full list must leave a valid index.
  list_.prev();
  list_.next();
  EXPECT_GE(list_.index(), 0);
  // Removed one by one: the temporary folder's shell delete takes Wine far longer on 10000 files.
  for (int i = 0; i < kFiles; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"f%d.jpg", i);
    DeleteFileW(In(name).c_str());
  }
}

// With the folder missing, a supported file still gives a one-entry list, so the opened file stays
// viewable.
TEST_F(FileListTest, UnlistableFolderGivesOneEntryForASupportedFile) {
  const std::wstring missing = temp_.Path() + L"\\missing";
  ASSERT_TRUE(list_.open((missing + L"\\a.jpg").c_str()));
  EXPECT_EQ(names_of(list_), std::vector<std::wstring>{L"a.jpg"});
  EXPECT_EQ(list_.index(), 0);
  wchar_t path[MAX_PATH];
  ASSERT_TRUE(list_.currentPath(path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), missing + L"\\a.jpg");

  ASSERT_TRUE(list_.open((missing + L"\\a.txt").c_str()));
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(list_.index(), 0);  // no current file all the same
  EXPECT_STREQ(list_.currentName(), L"");
  // With no current file, currentPath fails and leaves an empty string.
  EXPECT_FALSE(list_.currentPath(path, MAX_PATH));
  EXPECT_STREQ(path, L"");
}

TEST_F(FileListTest, PathsThatDoNotFitAreRefusedNotCut) {
  Make(L"a.jpg");
  ASSERT_TRUE(list_.open(In(L"a.jpg").c_str()));
  const std::wstring long_path = temp_.Path() + L"\\" + std::wstring(300, L'd') + L"\\a.jpg";
  // A path beyond MAX_PATH is refused and also empties the list.
  EXPECT_FALSE(list_.open(long_path.c_str()));
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(list_.index(), -1);
  EXPECT_FALSE(list_.open(L""));
  EXPECT_FALSE(list_.open(nullptr));

  ASSERT_TRUE(list_.open(In(L"a.jpg").c_str()));
  const std::wstring full = In(L"a.jpg");
  // A buffer of the path's length plus one fits the terminator; one character less fails and
  // leaves an empty string. The '#' filling shows what was written.
  std::vector<wchar_t> exact(full.size() + 1, L'#');
  EXPECT_TRUE(list_.currentPath(exact.data(), unsigned(exact.size())));
  EXPECT_EQ(std::wstring(exact.data()), full);
  std::vector<wchar_t> short_by_one(full.size(), L'#');
  EXPECT_FALSE(list_.currentPath(short_by_one.data(), unsigned(short_by_one.size())));
  EXPECT_EQ(short_by_one[0], L'\0');
}

TEST_F(FileListTest, BareNameIsTakenFromTheCurrentFolder) {
  Make(L"a.jpg");
  Make(L"b.jpg");
  wchar_t saved[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(temp_.Path().c_str()));
  // The working directory is restored before asserting, so a failure cannot leave it changed for
  // later tests.
  const bool opened = list_.open(L"b.jpg");
  SetCurrentDirectoryW(saved);
  ASSERT_TRUE(opened);
  // Compared with same_folder_path because the resolved folder may differ in case or separators.
  EXPECT_TRUE(same_folder_path(list_.dir(), temp_.Path().c_str())) << list_.dir();
  EXPECT_EQ(list_.count(), 2);
  EXPECT_STREQ(list_.currentName(), L"b.jpg");
}

// With the real look-up and no window, the first step falls back, logs one miss and clears the
// pending flag, so later steps neither retry nor log again.
TEST_F(FileListTest, WithoutExplorerWindowTheFirstStepLogsAMissOnce) {
  viewertest::LogFolder log;
  list_.setViewOrderSource(&explorer_view_order);
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg"}) Make(name);
  ASSERT_TRUE(list_.open(In(L"a.jpg").c_str()));
  list_.next();
  EXPECT_STREQ(list_.currentName(), L"b.jpg");
  EXPECT_FALSE(list_.explorerOrderPending());
  list_.next();
  list_.prev();
  EXPECT_STREQ(list_.currentName(), L"b.jpg");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "scan: explorer_sort MISS (keeping StrCmpLogicalW order)");
  EXPECT_EQ(names_of(list_), (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"c.jpg"}));
}

TEST_F(FileListTest, FirstStepTakesExplorersOrderOnce) {
  viewertest::LogFolder log;
  list_.setViewOrderSource(&stand_in_explorer);
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg", L"d.txt"}) Make(name);
  // B.JPG selects b.jpg at index 1 of the logical order a, b, c.
  ASSERT_TRUE(list_.open(In(L"B.JPG").c_str()));
  EXPECT_EQ(g_explorer_calls, 0);  // looked up at the first step, not at the opening

  // Explorer sorts by date: c, b, a (its view also shows the text file).
  g_explorer_names = {L"c.jpg", L"d.txt", L"b.jpg", L"a.jpg"};
  // The filtered order c, b, a replaces the list; b.jpg is found at index 1 and the step moves to
  // index 2, a.jpg.
  list_.next();
  EXPECT_EQ(g_explorer_calls, 1);
  EXPECT_EQ(g_asked_folder, temp_.Path());
  EXPECT_TRUE(g_predicate_rejects_text);
  EXPECT_EQ(names_of(list_), (std::vector<std::wstring>{L"c.jpg", L"b.jpg", L"a.jpg"}));
  EXPECT_STREQ(list_.currentName(), L"a.jpg");  // the entry after b.jpg in Explorer's order

  // Later changes of Explorer's order are not followed until the next opening.
  g_explorer_names = {L"a.jpg", L"b.jpg", L"c.jpg"};
  // The stored order is used: from a.jpg at index 2 back to b.jpg.
  list_.prev();
  EXPECT_EQ(g_explorer_calls, 1);
  EXPECT_STREQ(list_.currentName(), L"b.jpg");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(viewertest::message_of(lines[0]), "scan: explorer_sort HIT (lazy) count=3");

  // Reopening restores the logical order and makes the look-up pending again.
  ASSERT_TRUE(list_.open(In(L"c.jpg").c_str()));
  EXPECT_EQ(names_of(list_), (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"c.jpg"}));
  g_explorer_names = {L"c.jpg", L"a.jpg", L"b.jpg"};
  // New order c, a, b; c.jpg is at index 0, so prev wraps to index 2, b.jpg.
  list_.prev();
  EXPECT_EQ(g_explorer_calls, 2);
  EXPECT_EQ(names_of(list_), (std::vector<std::wstring>{L"c.jpg", L"a.jpg", L"b.jpg"}));
  EXPECT_STREQ(list_.currentName(), L"b.jpg");  // before c.jpg, wrapping
}

TEST_F(FileListTest, ExplorerOrderWithoutTheCurrentNameKeepsTheIndex) {
  list_.setViewOrderSource(&stand_in_explorer);
  viewertest::LogFolder log;
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg"}) Make(name);
  ASSERT_TRUE(list_.open(In(L"b.jpg").c_str()));
  // None of these names is b.jpg, so index 1 is kept in the four-entry list and the step lands on
  // index 2, z.jpg.
  g_explorer_names = {L"x.jpg", L"y.jpg", L"z.jpg", L"w.jpg"};
  list_.next();
  EXPECT_EQ(list_.count(), 4);
  EXPECT_STREQ(list_.currentName(), L"z.jpg");  // index 1 kept, then one step
}

TEST_F(FileListTest, ExplorerOrderIsCappedToo) {
  list_.setViewOrderSource(&stand_in_explorer);
  viewertest::LogFolder log;
  Make(L"a.jpg");
  ASSERT_TRUE(list_.open(In(L"a.jpg").c_str()));
  // 10005 names are offered; only 10000 are kept, a.jpg is not among them, so index 0 is kept and
  // the step lands on 1.png.
  for (int i = 0; i < FileList::kMaxFiles + 5; ++i) g_explorer_names.push_back(std::to_wstring(i) + L".png");
  list_.next();
  EXPECT_EQ(list_.count(), FileList::kMaxFiles);
  EXPECT_STREQ(list_.currentName(), L"1.png");
  EXPECT_EQ(viewertest::message_of(log.Lines().at(0)), "scan: explorer_sort HIT (lazy) count=10000");
}

TEST_F(FileListTest, ClearKeepsTheFolder) {
  Make(L"a.jpg");
  ASSERT_TRUE(list_.open(In(L"a.jpg").c_str()));
  // clear empties the entries and sets index -1 but keeps dir and leaves Explorer's order pending.
  list_.clear();
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(list_.index(), -1);
  EXPECT_EQ(std::wstring(list_.dir()), temp_.Path());
  EXPECT_TRUE(list_.explorerOrderPending());
}

}  // namespace
