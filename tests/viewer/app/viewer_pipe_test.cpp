// talvo-view.exe driven through its command pipe as an outside tool drives it, from a copy of its
// folder in a temporary folder (where it writes state.json and the other files): open, step,
// zoom, pan, rotate, dumps, screenshots, the log commands and quit; texts that must change
// nothing; and a client that connects and never writes, which must not hold up the exit.
// One viewer at a time owns the pipe name: this program runs under the "viewer_pipe" lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/app/pipe_client.h"
#include "tests/viewer/app/viewer_test_util.h"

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
    PrepareProgramFolder(program_.Path());
    const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(320, 200), 320, 200);
    for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) files_.push_back(images_.Write(name, png));
  }

  // The program with its DLLs and English texts; no update check is due.
  static void PrepareProgramFolder(const std::wstring& folder) {
    const std::wstring bin = bin_folder();
    for (const wchar_t* name : {L"talvo-view.exe", L"bexa-ui.dll", L"talvo-decoder.dll", L"libvips-42.dll"}) {
      ASSERT_TRUE(link_or_copy(bin + L"\\" + name, folder + L"\\" + name)) << name;
    }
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
  }

  std::wstring Ini() const { return program_.Path() + L"\\data\\set.ini"; }
  std::wstring Out(const wchar_t* name) const { return program_.Path() + L"\\" + name; }
  std::string Log() const { return viewertest::read_file(program_.Path() + L"\\data\\memlog.txt"); }

  void Start() {
    process_ = Launch(program_.Path(), &pid_);
    ASSERT_TRUE(process_);
    ASSERT_TRUE(viewertest::wait_for_next_instance(20000)) << "the viewer's pipe never appeared";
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
    if (!hwnd_) {
      for (int i = 0; i < 400 && !hwnd_; ++i, Sleep(25)) hwnd_ = Window();
    }
    ASSERT_NE(hwnd_, nullptr);
    const size_t before = Count("loading: END");
    ASSERT_TRUE(PostMessageW(hwnd_, WM_APP + 204, 0, 0));
    for (int i = 0; i < 400 && Count("loading: END") == before; ++i) Sleep(10);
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
    for (int i = 0; i < 200; ++i) {
      const std::string text = viewertest::read_file(Out(name));
      if (!text.empty()) return text;
      Sleep(25);
    }
    return "";
  }

  // Waits until the log holds the text.
  bool LogHas(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      Sleep(25);
    }
    return false;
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

  DWORD WaitExit(DWORD ms = 20000) {
    const DWORD waited = WaitForSingleObject(process_.get(), ms);
    DWORD code = 0xDEAD;
    if (waited == WAIT_OBJECT_0) GetExitCodeProcess(process_.get(), &code);
    process_.reset();
    return code;
  }

  testsupport::TempDir program_;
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
  for (int i = 0; i < 400 && viewertest::read_file(second_log).find("STARTUP:") == std::string::npos; ++i) Sleep(25);
  Send("memlog:marker for the first");
  EXPECT_TRUE(LogHas("marker for the first"));
  EXPECT_EQ(viewertest::read_file(second_log).find("marker for the first"), std::string::npos);

  HWND second_window = nullptr;
  for (int i = 0; i < 400 && !second_window; ++i, Sleep(25)) second_window = WindowOf(second_pid);
  ASSERT_NE(second_window, nullptr);
  PostMessageW(second_window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(second_process.get(), 20000), WAIT_OBJECT_0);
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
  for (int i = 0; i < 400 && !hwnd; ++i, Sleep(25)) hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  const win::UniqueHandle silent = viewertest::connect_pipe();
  ASSERT_TRUE(silent);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(), 0u);
}

}  // namespace
