// Explorer's view order: folder comparison, and the look-up's fall-back when no Explorer window
// shows the folder (the only case Wine can run: it has no Explorer windows to ask).
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"
#include "viewer/app/files/explorer_order.h"
#include "viewer/app/files/supported_extensions.h"

namespace {

TEST(SameFolderPath, IgnoresTrailingSeparatorsAndCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Case cases[] = {
      {L"D:\\Pics\\", L"d:\\pics", true},
      {L"D:\\pics//\\", L"D:\\PICS", true},
      {L"D:/pics/", L"D:/pics", true},
      {L"C:\\", L"c:", true},
      {L"C:\\\u00c4pfel", L"c:\\\u00e4PFEL\\", true},
      {L"D:\\pics", L"D:\\pics2", false},
      {L"D:\\pics", L"D:/pics", true},
      {L"D:\\pics/sub", L"d:/PICS\\sub\\", true},
      {L"D:\\pics\\a", L"D:\\pics", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_folder_path(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_folder_path(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_FALSE(same_folder_path(nullptr, L"C:\\"));
  EXPECT_FALSE(same_folder_path(L"C:\\", nullptr));
}

TEST(SameFolderPath, LongFoldersAreComparedWhole) {
  const std::wstring shared = L"C:\\" + std::wstring(300, L'x');
  EXPECT_TRUE(same_folder_path((shared + L"\\a").c_str(), (shared + L"\\A\\").c_str()));
  EXPECT_FALSE(same_folder_path((shared + L"\\a").c_str(), (shared + L"\\b").c_str()));
}

TEST(ExplorerViewOrder, NoWindowOnTheFolderGivesNothing) {
  testsupport::TempDir temp;
  temp.Write(L"a.jpg", {});
  std::vector<std::wstring> names = {L"stale.jpg"};
  EXPECT_FALSE(explorer_view_order(temp.Path().c_str(), &is_supported_extension, names));
  EXPECT_TRUE(names.empty());
  names = {L"stale.jpg"};
  EXPECT_FALSE(explorer_view_order(L"", &is_supported_extension, names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(explorer_view_order(nullptr, nullptr, names));
}

TEST(ExplorerViewOrder, ComInitialisationIsBalanced) {
  testsupport::TempDir temp;
  std::vector<std::wstring> names;
  // The test thread runs a single-threaded apartment already; the look-up must leave it so.
  explorer_view_order(temp.Path().c_str(), nullptr, names);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  CoUninitialize();

  // On a thread without COM the look-up's own apartment must be gone afterwards, or the thread
  // could not choose another.
  HRESULT after = E_FAIL;
  std::thread worker([&] {
    std::vector<std::wstring> found;
    explorer_view_order(temp.Path().c_str(), nullptr, found);
    after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(after)) CoUninitialize();
  });
  worker.join();
  EXPECT_EQ(after, S_OK);
}

TEST(ExplorerViewOrder, BrowserLookupsRefuseANullBrowser) {
  wchar_t folder[MAX_PATH] = L"junk";
  EXPECT_FALSE(shell_browser_folder(nullptr, folder, MAX_PATH));
  EXPECT_STREQ(folder, L"");
  std::vector<std::wstring> names;
  EXPECT_FALSE(shell_view_file_names(nullptr, nullptr, names));
  EXPECT_TRUE(names.empty());
}

}  // namespace

