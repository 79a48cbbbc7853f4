// talvo-view.exe driven through its command pipe as an outside tool drives it, from a copy of its
// folder in a temporary folder (where it writes state.json and the other files): open, step,
// zoom, pan, rotate, dumps, screenshots, the log commands and quit; the information and settings
// windows with the settings page and the about page's update button; the thumbnail registration;
// emptying the cache; texts that must change nothing; and a client that connects and never
// writes, which must not hold up the exit.
// One viewer at a time owns the pipe name: this program runs under the "viewer_pipe" lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/tree_dump.h"
#include "tests/viewer/app/control/pipe_client.h"
#include "tests/viewer/app/registry_sandbox.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "version/program_version.h"
#include "viewer/app/shell/thumb_register_rules.h"
#include "viewer/pipeline/image_cache.h"

namespace {

using viewertest::bin_folder;

bool link_or_copy(const std::wstring& from, const std::wstring& to) {
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) || CopyFileW(from.c_str(), to.c_str(), FALSE);
}

std::string utf8(const std::wstring& text) {
  std::string out(text.size() * 3 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()), nullptr,
                                    nullptr);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

std::string json_path(const std::wstring& path) {
  std::string out;
  for (char c : utf8(path)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

class ViewerPipe : public testing::Test {
 protected:
  void SetUp() override {
    // A folder name with a blank, as under "Program Files": paths the viewer builds from its own
    // folder must stay whole.
    folder_ = program_.Path() + L"\\Talvo View";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    PrepareProgramFolder(folder_);
    const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(320, 200), 320, 200);
    for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) files_.push_back(images_.Write(name, png));
  }

  // The program with its DLLs, the thumbnail library and English texts, and a stand-in updater
  // that records its command line in "updater_probe.txt"; no update check is due.
  static void PrepareProgramFolder(const std::wstring& folder) {
    const std::wstring bin = bin_folder();
    for (const wchar_t* name : {L"talvo-view.exe", L"bexa-ui.dll", L"talvo-decoder.dll", L"libvips-42.dll",
                                L"talvo-view-thumb.dll"}) {
      ASSERT_TRUE(link_or_copy(bin + L"\\" + name, folder + L"\\" + name)) << name;
    }
    ASSERT_TRUE(link_or_copy(bin + L"\\viewer_updater_probe.exe", folder + L"\\talvo-view-updater.exe"));
    CreateDirectoryW((folder + L"\\lang").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((bin + L"\\lang\\en-US.json").c_str(), (folder + L"\\lang\\en-US.json").c_str(), FALSE));
    CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
    const std::wstring ini = folder + L"\\data\\set.ini";
    WritePrivateProfileStringW(L"update", L"last_check_ts", L"9999999999", ini.c_str());
    WritePrivateProfileStringW(L"general", L"lang", L"en-US", ini.c_str());
  }

  // Starts talvo-view.exe of the folder; its process handle.
  static win::UniqueHandle Launch(const std::wstring& folder, DWORD* pid) {
    std::wstring command = L"\"" + folder + L"\\talvo-view.exe\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
      return {};
    }
    const win::UniqueHandle thread(pi.hThread);
    *pid = pi.dwProcessId;
    return win::UniqueHandle(pi.hProcess);
  }

  void TearDown() override {
    if (process_) {
      TerminateProcess(process_.get(), 99);
      WaitForSingleObject(process_.get(), 5000);
    }
    // What the viewer logged tells a failure that only a busy machine shows apart.
    if (HasFailure()) {
      const std::string log = Log();
      std::printf("--- the viewer's log (last 6000 bytes) ---\n%s\n---\n",
                  log.substr(log.size() > 6000 ? log.size() - 6000 : 0).c_str());
    }
  }

  std::wstring Ini() const { return folder_ + L"\\data\\set.ini"; }
  std::wstring Out(const wchar_t* name) const { return folder_ + L"\\" + name; }
  std::string Log() const { return viewertest::read_file(folder_ + L"\\data\\memlog.txt"); }

  void Start() {
    process_ = Launch(folder_, &pid_);
    ASSERT_TRUE(process_);
    ASSERT_TRUE(viewertest::wait_for_next_instance(60000)) << "the viewer's pipe never appeared";
  }

  HWND Window() const { return WindowOf(pid_); }

  // The visible, unowned top-level window of the process; null when it has none yet.
  static HWND WindowOf(DWORD pid) {
    struct Search {
      DWORD pid;
      HWND found;
    } s{pid, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          DWORD owner = 0;
          GetWindowThreadProcessId(hwnd, &owner);
          if (owner == s->pid && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) s->found = hwnd;
          return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
  }

  // Sends one command and waits until the viewer has run it. Once the server offers the next
  // instance, the text was handed over and WM_IPC_COMMAND posted. A message posted after it is
  // dispatched after it: WM_LOAD_END for generation 0 (no load runs here, so the overlay's
  // generation is 0 too) does nothing but write "loading: END", which marks the command done.
  // Without this wait the next text could replace one the viewer has not taken yet.
  void Send(const std::string& command) {
    ASSERT_TRUE(viewertest::send_bytes(command)) << command;
    ASSERT_TRUE(viewertest::wait_for_next_instance()) << command;
    if (!hwnd_) testsupport::PollUntil([this] { return (hwnd_ = Window()) != nullptr; }, 60000, 25);
    ASSERT_NE(hwnd_, nullptr);
    const size_t before = Count("loading: END");
    ASSERT_TRUE(PostMessageW(hwnd_, WM_APP + 204, 0, 0));
    testsupport::PollUntil([&] { return Count("loading: END") != before; }, 60000, 10);
    ASSERT_GT(Count("loading: END"), before) << command;
  }

  size_t Count(const std::string& text) const {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // A fresh "state.json".
  std::string State() {
    DeleteFileW(Out(L"state.json").c_str());
    Send("state");
    return WaitForFile(L"state.json");
  }

  std::string WaitForFile(const wchar_t* name) {
    std::string text;
    testsupport::PollUntil([&] { return !(text = viewertest::read_file(Out(name))).empty(); }, 30000, 25);
    return text;
  }

  // Waits until the log holds the text.
  bool LogHas(const std::string& text) {
    return testsupport::PollUntil([&] { return Log().find(text) != std::string::npos; }, 30000, 25);
  }

  // The value of one key of state.json as written.
  static std::string Value(const std::string& state, const std::string& key) {
    const std::string head = "\n  \"" + key + "\": ";
    const size_t at = state.find(head);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + head.size();
    size_t end = state.find('\n', start);
    std::string value = state.substr(start, end - start);
    if (!value.empty() && value.back() == ',') value.pop_back();
    return value;
  }

  DWORD WaitExit(DWORD ms = 60000) {
    const DWORD waited = WaitForSingleObject(process_.get(), ms);
    DWORD code = 0xDEAD;
    if (waited == WAIT_OBJECT_0) GetExitCodeProcess(process_.get(), &code);
    process_.reset();
    return code;
  }

  // The visible windows of the viewer that the main window owns (information, settings), with
  // their titles.
  std::vector<std::pair<HWND, std::wstring>> OwnedWindows() const {
    struct Search {
      DWORD pid;
      HWND owner;
      std::vector<std::pair<HWND, std::wstring>> found;
    } s{pid_, hwnd_, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(hwnd, &pid);
          if (pid == s->pid && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == s->owner) {
            wchar_t title[128] = L"";
            GetWindowTextW(hwnd, title, 128);
            s->found.emplace_back(hwnd, title);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
  }

  // The shown window the main window owns with this title, waiting up to 30 s; null when none shows.
  HWND OwnedWindow(const std::wstring& title) const {
    HWND found = nullptr;
    testsupport::PollUntil(
        [&] {
          for (const auto& [hwnd, text] : OwnedWindows()) {
            if (text == title) {
              found = hwnd;
              break;
            }
          }
          return found != nullptr;
        },
        30000, 25);
    return found;
  }

  // A fresh dump of a secondary window ("settings" or "info") as its "dumptree" command writes it.
  std::string DumpOf(const std::string& target) {
    const std::wstring name = target == "settings" ? L"settings_tree.json" : L"info_tree.json";
    DeleteFileW(Out(name.c_str()).c_str());
    Send("dumptree:" + target);
    return WaitForFile(name.c_str());
  }

  testsupport::TempDir program_;
  std::wstring folder_;  // the program's folder inside program_
  testsupport::TempDir images_;
  std::vector<std::wstring> files_;
  win::UniqueHandle process_;
  DWORD pid_ = 0;
  HWND hwnd_ = nullptr;
};

TEST_F(ViewerPipe, AnOutsideToolOpensStepsZoomsPansRotatesAndReadsTheState) {
  Start();
  std::string s = State();
  EXPECT_EQ(Value(s, "file"), "\"\"");
  EXPECT_EQ(Value(s, "fileIndex"), "-1");
  EXPECT_EQ(Value(s, "visible"), "false");

  Send("open:" + utf8(files_[1]));
  s = State();
  // The format outside tools parse: keys in order, two-space indent, LF line ends only.
  const std::regex shape(
      "\\{\n  \"file\": \".*\",\n  \"dir\": \".*\",\n  \"fileIndex\": -?\\d+,\n  \"fileCount\": \\d+,\n"
      "  \"imageWidth\": \\d+,\n  \"imageHeight\": \\d+,\n  \"zoom\": -?\\d+\\.\\d{4},\n  \"panX\": -?\\d+\\.\\d,\n"
      "  \"panY\": -?\\d+\\.\\d,\n  \"rotation\": \\d+,\n  \"loading\": (true|false),\n  \"visible\": (true|false),\n"
      "  \"decodeMethod\": \".*\",\n  \"decodeDuration\": \\d+\\.\\d,\n  \"decodeSuccess\": (true|false),\n"
      "  \"cacheHit\": (true|false),\n  \"tiled\": (true|false),\n"
      "  \"cache\": \\{ \"entries\": \\d+, \"totalMB\": \\d+\\.\\d, \"hits\": \\d+, \"misses\": \\d+ \\},\n"
      "  \"memory\": \\{ \"workingSetMB\": \\d+, \"pageFileMB\": \\d+ \\},\n  \"theme\": \"(dark|light)\"\n\\}\n");
  EXPECT_TRUE(std::regex_match(s, shape)) << s;
  EXPECT_EQ(Value(s, "file"), "\"" + json_path(files_[1]) + "\"");
  EXPECT_EQ(Value(s, "dir"), "\"" + json_path(images_.Path()) + "\"");
  EXPECT_EQ(Value(s, "fileIndex"), "1");
  EXPECT_EQ(Value(s, "fileCount"), "3");
  EXPECT_EQ(Value(s, "imageWidth"), "320");
  EXPECT_EQ(Value(s, "imageHeight"), "200");
  EXPECT_EQ(Value(s, "visible"), "true");
  EXPECT_EQ(Value(s, "decodeSuccess"), "true");
  EXPECT_EQ(Value(s, "theme"), "\"dark\"");

  Send("next");
  EXPECT_EQ(Value(State(), "fileIndex"), "2");
  Send("prev");
  Send("prev");
  EXPECT_EQ(Value(State(), "fileIndex"), "0");

  Send("zoom:2.5");
  EXPECT_EQ(Value(State(), "zoom"), "2.5000");
  Send("zoom:0.07");  // not clamped to the viewer's steps or fit; the view keeps its own 0.05 ... 64
  EXPECT_EQ(Value(State(), "zoom"), "0.0700");
  Send("zoom:100");
  EXPECT_EQ(Value(State(), "zoom"), "64.0000");
  Send("zoom:0");
  Send("zoom:-1");
  Send("zoom:much");
  EXPECT_EQ(Value(State(), "zoom"), "64.0000");
  Send("zoom:8");
  Send("pan:10");
  s = State();
  EXPECT_EQ(Value(s, "panX"), "10.0");
  EXPECT_EQ(Value(s, "panY"), "0.0");
  Send("rotate");
  s = State();
  EXPECT_EQ(Value(s, "rotation"), "90");
  EXPECT_EQ(Value(s, "imageWidth"), "200");  // the shown size turns with the picture
  ASSERT_TRUE(viewertest::send_bytes("quit"));  // no next instance follows
  EXPECT_EQ(WaitExit(), 0u);
  // "quit" leaves the window placement of the run unwritten.
  EXPECT_EQ(GetPrivateProfileIntW(L"window", L"x", -12345, Ini().c_str()), -12345);
}

TEST_F(ViewerPipe, DumpsScreenshotsAndTheLogCommands) {
  Start();
  Send("open:" + utf8(files_[0]));
  Send("dumptree:anything");
  const std::string tree = WaitForFile(L"widget_tree.json");
  EXPECT_NE(tree.find("\"image_view\""), std::string::npos);
  Send("dumptree:settings");  // that window does not exist yet
  EXPECT_EQ(WaitForFile(L"settings_tree.json"), "null");
  EXPECT_TRUE(LogHas("dumptree: written"));

  Send("screenshot");
  EXPECT_TRUE(LogHas("IPC: screenshot OK (code=0)"));
  const std::string png = viewertest::read_file(Out(L"screenshot.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  Send("screenshot:info");
  EXPECT_TRUE(LogHas("IPC: screenshot_info FAILED (code=-1)"));

  Send("memlog:marker \xE5\x9B\xBE one");
  EXPECT_TRUE(LogHas("marker \xE5\x9B\xBE one"));
  Send("memlogX");
  EXPECT_TRUE(LogHas("IPC: memlog "));
  Send("decodepath");
  EXPECT_TRUE(LogHas("DECODE PATH: file=" + utf8(files_[0])));
  Send("perf");
  EXPECT_TRUE(LogHas("PERF: startup=0.0ms (prepRT=0.0 open=0.0 show=0.0)"));
  Send("readpixel");
  EXPECT_TRUE(LogHas("PIXEL center(160,100) BGRA="));
  Send("cache:stats");
  EXPECT_TRUE(LogHas("CACHE STATS: entries="));
  Send("cache:list");
  EXPECT_TRUE(LogHas("IPC: cache list written"));
  EXPECT_FALSE(WaitForFile(L"cache_list.json").empty());
  Send("cache:query:" + utf8(files_[0]));
  EXPECT_TRUE(LogHas("CACHE QUERY: exists="));
  Send("tilestats");
  EXPECT_TRUE(LogHas("TILESTATS: "));
  Send("highlight:btn_fit");
  EXPECT_TRUE(LogHas("IPC: highlight widget 'btn_fit'"));
  Send("highlight:clear");
  EXPECT_TRUE(LogHas("IPC: highlight cleared"));

  // Borderless mode: the window takes the picture's size, and "zoom:" re-sizes it.
  Send("zoom:1");
  Send("borderless");
  RECT client{};
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  Send("zoom:0.5");
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 100);
  ASSERT_TRUE(viewertest::send_bytes("quit"));  // no next instance follows
  EXPECT_EQ(WaitExit(), 0u);
}

TEST_F(ViewerPipe, MalformedOverLongAndNulCutTextsChangeNothing) {
  Start();
  Send("open:" + utf8(files_[0]));
  Send("zoom:1.5");
  const std::string before = State();
  for (const std::string& text : {
           std::string("Next"), std::string("next\r\n"), std::string("zoom 3"), std::string("rotate "),
           std::string("ne\0xt", 5), std::string("\0quit", 5), std::string("nex\xC3"), std::string("\xFF\xFE"),
           "zoom:4" + std::string(2042, ' '),  // 2048 bytes: not read at all
           "zoom:4" + std::string(1000, ' '),  // fits the pipe, not the 519 units
           std::string("open:") + std::string(600, 'x'),
       }) {
    Send(text);
  }
  std::string after = State();
  // Only the memory figures may move.
  auto without_memory = [](std::string s) { return s.erase(s.find("  \"memory\""), s.find("  \"theme\"") - s.find("  \"memory\"")); };
  EXPECT_EQ(without_memory(after), without_memory(before));
  Send("next");  // the pipe still serves
  EXPECT_EQ(Value(State(), "fileIndex"), "1");
  ASSERT_TRUE(viewertest::send_bytes("quit"));  // no next instance follows
  EXPECT_EQ(WaitExit(), 0u);
}

// A second viewer cannot create the pipe: it runs without commands, the first keeps taking
// them, and the second still ends at once when closed.
TEST_F(ViewerPipe, ASecondViewerTakesNoCommandsAndStillEnds) {
  Start();
  Send("memlog:before the second");
  testsupport::TempDir second;
  PrepareProgramFolder(second.Path());
  DWORD second_pid = 0;
  const win::UniqueHandle second_process = Launch(second.Path(), &second_pid);
  ASSERT_TRUE(second_process);
  const std::wstring second_log = second.Path() + L"\\data\\memlog.txt";
  testsupport::PollUntil(
      [&] { return viewertest::read_file(second_log).find("STARTUP:") != std::string::npos; }, 60000, 25);
  Send("memlog:marker for the first");
  EXPECT_TRUE(LogHas("marker for the first"));
  EXPECT_EQ(viewertest::read_file(second_log).find("marker for the first"), std::string::npos);

  HWND second_window = nullptr;
  testsupport::PollUntil([&] { return (second_window = WindowOf(second_pid)) != nullptr; }, 60000, 25);
  ASSERT_NE(second_window, nullptr);
  PostMessageW(second_window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(second_process.get(), 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(second_process.get(), &code);
  EXPECT_EQ(code, 0u);

  Send("memlog:first still serves");  // the first viewer's pipe is untouched by the second's exit
  EXPECT_TRUE(LogHas("first still serves"));
  ASSERT_TRUE(viewertest::send_bytes("quit"));
  EXPECT_EQ(WaitExit(), 0u);
}

TEST_F(ViewerPipe, AClientThatNeverWritesDoesNotHoldUpTheExit) {
  Start();
  HWND hwnd = nullptr;
  testsupport::PollUntil([&] { return (hwnd = Window()) != nullptr; }, 60000, 25);
  ASSERT_NE(hwnd, nullptr);
  const win::UniqueHandle silent = viewertest::connect_pipe();
  ASSERT_TRUE(silent);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(), 0u);
}

// "settings" opens the settings window on its first page; "settings:" with a page number selects
// that page, and one outside 0 to 3 leaves the page as it is. The about page's update button,
// clicked as a user clicks it, starts the updater beside the viewer with its path quoted: the
// program folder's name has a blank, and a program named by the path's part before the blank
// stands ready to be started in its place by an unquoted command line.
TEST_F(ViewerPipe, SettingsCommandsChooseThePageWhoseUpdateButtonStartsTheUpdater) {
  ASSERT_TRUE(link_or_copy(bin_folder() + L"\\viewer_updater_probe.exe", program_.Path() + L"\\Talvo.exe"));
  Start();
  Send("settings");
  const HWND settings = OwnedWindow(L"Settings");
  ASSERT_NE(settings, nullptr);
  std::string tree = DumpOf("settings");
  auto selected = [&tree](const char* id) {
    const std::string own = testsupport::WidgetMembers(tree, std::string("\"id\": \"") + id + "\"");
    return own.find("\"selected\": true") != std::string::npos;
  };
  EXPECT_TRUE(selected("nav_general"));
  EXPECT_FALSE(selected("nav_about"));
  Send("settings:3");
  tree = DumpOf("settings");
  EXPECT_TRUE(selected("nav_about"));
  EXPECT_FALSE(selected("nav_general"));
  Send("settings:7");
  tree = DumpOf("settings");
  EXPECT_TRUE(selected("nav_about"));
  EXPECT_EQ(OwnedWindows().size(), 1u);

  const std::string button = "\"text\": \"" + testsupport::JsonText(L"\u68C0\u67E5\u66F4\u65B0") + "\"";
  float left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(testsupport::WidgetRect(tree, button, &left, &top, &right, &bottom)) << tree;
  // The settings window has no system frame and the viewer no DPI awareness: client pixels are
  // the dump's DIPs.
  const LPARAM at = MAKELPARAM(int((left + right) / 2), int((top + bottom) / 2));
  PostMessageW(settings, WM_MOUSEMOVE, 0, at);
  PostMessageW(settings, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(settings, WM_LBUTTONUP, 0, at);
  const std::wstring probe = folder_ + L"\\updater_probe.txt";
  const bool started = testsupport::PollUntil(
      [&] { return GetFileAttributesW(probe.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000, 25);
  ASSERT_TRUE(started) << "the updater was not started";
  // The probe writes its one line right after creating the file.
  const std::wstring expected = L"\"" + folder_ + L"\\talvo-view-updater.exe\" --manual";
  std::wstring line;
  testsupport::PollUntil([&] {
    const std::string bytes = viewertest::read_file(probe);
    line.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    return line == expected;
  });
  EXPECT_EQ(line, expected);
  EXPECT_EQ(GetFileAttributesW((program_.Path() + L"\\updater_probe.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(viewertest::send_bytes("quit"));
  EXPECT_EQ(WaitExit(), 0u);
}

// "info" opens the information window through the main window's deferred message, and it shows
// the fields of the picture on screen.
TEST_F(ViewerPipe, InfoOpensTheInformationWindowOfTheShownPicture) {
  Start();
  Send("open:" + utf8(files_[1]));
  Send("info");
  EXPECT_TRUE(LogHas("on_info_click: PostMessage result=1"));
  ASSERT_NE(OwnedWindow(L"Image information"), nullptr);
  // The fields are read on a thread of their own.
  const std::string dims = "\"text\": \"320 " + testsupport::JsonText(L"\u00D7") + " 200\"";
  std::string tree;
  for (int i = 0; i < 40 && tree.find(dims) == std::string::npos; ++i) tree = DumpOf("info");
  EXPECT_NE(testsupport::WidgetMembers(tree, "\"id\": \"v_name\"").find("\"text\": \"b.png\""), std::string::npos)
      << tree;
  EXPECT_NE(testsupport::WidgetMembers(tree, "\"id\": \"v_dims\"").find(dims), std::string::npos);
  ASSERT_TRUE(viewertest::send_bytes("quit"));
  EXPECT_EQ(WaitExit(), 0u);
}

// The thumbnail commands register the library beside the viewer for all 25 thumbnail types and
// remove it again. Wine makes no folder writable by administrators alone, so both act for the
// current user, in the registry every process of the Wine prefix shares (hence the lock
// "thumb_registration" on this program).
TEST_F(ViewerPipe, ThumbnailCommandsBindEveryTypeForTheUserAndRemoveTheProvider) {
  const std::wstring class_key = std::wstring(L"Software\\Classes\\CLSID\\") + kThumbClassId;
  const ThumbnailRow* table = nullptr;
  const int count = thumbnail_extensions(&table);
  ASSERT_EQ(count, 25);
  // Whatever a failure leaves behind is removed again.
  struct Cleanup {
    std::wstring class_key;
    const ThumbnailRow* table;
    int count;
    ~Cleanup() {
      for (int i = 0; i < count; ++i) RegDeleteTreeW(HKEY_CURRENT_USER, thumb_binding_key(table[i].extension).c_str());
      RegDeleteTreeW(HKEY_CURRENT_USER, class_key.c_str());
    }
  } cleanup{class_key, table, count};

  Start();
  Send("thumb:apply_all");
  EXPECT_TRUE(LogHas("IPC: thumb:apply_all"));
  EXPECT_TRUE(LogHas("thumb:apply_all rc=0"));
  EXPECT_EQ(viewertest::read_reg(HKEY_CURRENT_USER, class_key + L"\\InprocServer32", nullptr).text,
            folder_ + L"\\talvo-view-thumb.dll");
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(viewertest::read_reg(HKEY_CURRENT_USER, thumb_binding_key(table[i].extension), nullptr).text,
              kThumbClassId)
        << utf8(table[i].extension);
  }

  Send("thumb:clear_all");
  EXPECT_TRUE(LogHas("IPC: thumb:clear_all"));
  EXPECT_TRUE(LogHas("thumb:clear_all rc=0"));
  for (int i = 0; i < count; ++i) {
    EXPECT_FALSE(viewertest::key_exists(HKEY_CURRENT_USER, thumb_binding_key(table[i].extension)))
        << utf8(table[i].extension);
  }
  EXPECT_FALSE(viewertest::key_exists(HKEY_CURRENT_USER, class_key));
  ASSERT_TRUE(viewertest::send_bytes("quit"));
  EXPECT_EQ(WaitExit(), 0u);
}

// "cache:clear" empties the decoded-image cache, its index and its files. The viewer's cache is
// the one folder under the user's application data that every viewer of the Wine prefix uses
// (the "viewer_pipe" lock keeps other viewers away meanwhile).
TEST_F(ViewerPipe, CacheClearEmptiesTheCacheAndItsFolder) {
  // The version is recorded, so the start-up check keeps what the cache holds.
  const std::string version = kProgramVersion;
  WritePrivateProfileStringW(L"app", L"version", std::wstring(version.begin(), version.end()).c_str(), Ini().c_str());
  std::wstring entry;
  {
    ImageCache cache;
    cache.scan();
    const std::vector<uint8_t> px(8 * 8 * 4, 0x7F);
    cache.writeAsync(files_[0].c_str(), px.data(), 8, 8, 32, 8, 8);
    ASSERT_TRUE(cache.waitForWrites(60000));
    uint64_t time = 0, size = 0;
    ASSERT_TRUE(file_stamp(files_[0].c_str(), &time, &size));
    entry = cache.cacheFilePath(cache_key(files_[0].c_str(), time, size));
  }
  ASSERT_NE(GetFileAttributesW(entry.c_str()), INVALID_FILE_ATTRIBUTES);

  Start();
  Send("cache:query:" + utf8(files_[0]));
  EXPECT_TRUE(LogHas("CACHE QUERY: exists=true  8x8"));
  Send("cache:clear");
  EXPECT_TRUE(LogHas("IPC: cache cleared"));
  EXPECT_EQ(GetFileAttributesW(entry.c_str()), INVALID_FILE_ATTRIBUTES);
  Send("cache:query:" + utf8(files_[0]));
  EXPECT_TRUE(LogHas("CACHE QUERY: exists=false"));
  Send("cache:stats");
  EXPECT_TRUE(LogHas("CACHE STATS: entries=0  totalMB=0.0"));
  ASSERT_TRUE(viewertest::send_bytes("quit"));
  EXPECT_EQ(WaitExit(), 0u);
  DeleteFileW(entry.c_str());
}

}  // namespace
