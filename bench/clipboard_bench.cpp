// Where the time of copying a big photo to the clipboard goes, stage by stage, on a 6000 x 4000
// noise JPEG (about 17 MB, as a camera's 24 MP photo):
//   - reading the whole picture from the file (the road when the source cache does not hold it)
//   - the clipboard's bitmap block from the source cache: a copy of the held pixels first and the
//     block from that copy, against the block made straight from the held pixels; unturned and
//     turned a quarter
//   - the system's part: opening the clipboard, SetClipboardData with the block, closing it
// Each stage runs several times; medians with the lowest and highest.
// Run under Wine from build/bin: `wine bench_clipboard.exe` (scripts/bench sets up Wine the same way).
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "tests/support/fixtures.h"
#include "viewer/app/control/clipboard_copy.h"
#include "viewer/app/shell/whole_picture.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/source_cache.h"

namespace {

using bench::now_ms;

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread_of(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t.front(), t.back()};
}

void print(const char* what, const std::vector<double>& times) {
  const Spread s = spread_of(times);
  std::printf("  %-52s median %8.1f ms (%.1f .. %.1f)\n", what, s.median, s.low, s.high);
}

std::vector<uint8_t> noise_bgra(int width, int height) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  uint32_t seed = 7;
  for (size_t i = 0; i < p.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      seed = seed * 1664525u + 1013904223u;
      p[i + c] = uint8_t(seed >> 24);
    }
    p[i + 3] = 255;
  }
  return p;
}

double time_of(const std::function<void()>& f) {
  const double t0 = now_ms();
  f();
  return now_ms() - t0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool quick = argc > 1 && std::wstring(argv[1]) == L"--quick";
  const int runs = quick ? 2 : 5;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the imaging component encodes the file
  constexpr int w = 6000, h = 4000;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"bench_clipboard_noise.jpg";
  {
    const std::vector<uint8_t> jpeg = testsupport::EncodeJpegWic(noise_bgra(w, h), w, h);
    if (jpeg.empty()) return 1;
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f || fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size()) return 1;
    fclose(f);
    std::printf("clipboard copy of a %d x %d noise JPEG (%.1f MB), %d runs a stage\n", w, h,
                double(jpeg.size()) / 1048576.0, runs);
  }
  WholePictureSource source;
  source.path = path;
  source.width = w;
  source.height = h;
  SourceCache cache;

  std::vector<double> decode;
  for (int i = 0; i < runs; ++i) {
    decode.push_back(time_of([&] {
      if (!use_whole_picture(source, [](const uint8_t*, int, int) {}, cache))
        std::printf("  (the file could not be read)\n");
    }));
  }
  print("whole picture decoded from the file", decode);

  {
    void* handle = nullptr;
    uint8_t* held = alloc_pixel_buffer(uint64_t(w) * h * 4, &handle);
    if (!held) return 1;
    bool read = use_whole_picture(source, [&](const uint8_t* pixels, int, int) {
      std::copy_n(pixels, size_t(w) * h * 4, held);
    }, cache);
    if (!read) return 1;
    cache.store(path.c_str(), held, handle, w, h);
    source.held = cache.hold(path.c_str());
    if (!source.held) return 1;
  }
  for (int rotation : {0, 90}) {
    std::vector<double> hold, block;
    for (int i = 0; i < runs; ++i) {
      hold.push_back(time_of([&] { PixelHold again = cache.hold(path.c_str()); }));
      block.push_back(time_of([&] {
        win::UniqueGlobal dib;
        use_whole_picture(source, [&](const uint8_t* pixels, int pw, int ph) {
          dib = make_dib_block(pixels, size_t(pw) * 4, pw, ph, rotation);
        }, cache);
      }));
    }
    std::printf(" turned %d:\n", rotation);
    print("a hold of the source cache's pixels (the lock's time)", hold);
    print("block straight from the held pixels", block);
  }

  // The system's part. The clipboard needs an owner window for SetClipboardData to be taken.
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::vector<double> open, set, close;
  for (int i = 0; i < runs; ++i) {
    win::UniqueGlobal dib;
    use_whole_picture(source, [&](const uint8_t* pixels, int pw, int ph) {
      dib = make_dib_block(pixels, size_t(pw) * 4, pw, ph, 0);
    }, cache);
    open.push_back(time_of([&] {
      OpenClipboard(owner);
      EmptyClipboard();
    }));
    set.push_back(time_of([&] {
      if (!hand_to_clipboard(CF_DIB, std::move(dib))) std::printf("  (SetClipboardData failed)\n");
    }));
    close.push_back(time_of([&] { CloseClipboard(); }));
  }
  print("OpenClipboard + EmptyClipboard", open);
  print("SetClipboardData (CF_DIB, 91.6 MiB)", set);
  print("CloseClipboard", close);
  if (OpenClipboard(owner)) {
    EmptyClipboard();
    CloseClipboard();
  }
  DestroyWindow(owner);
  DeleteFileW(path.c_str());
  CoUninitialize();
  return 0;
}
