// talvo-decoder against bare libvips, on the same files in one run:
//   - tv_decode_file of a 24-megapixel JPEG against libvips decoding it to memory (target <= 1.1x),
//     the two sides alternating run by run, with their spread
//   - tv_decode_thumb at 256 pixels against libvips' thumbnail call (target <= 1.1x)
//   - the peak memory of tv_decode_file against the image's BGRA size (target <= 1.2x + a base),
//     measured in a fresh child process per decoder
//   - a 512 x 512 region read from tiled pyramid TIFFs of 2500, 10000 and 40000 pixels square
//     (target: the same time for every size)
// Run it under Wine with scripts/bench (it builds, starts Xvfb and a Wine prefix, and runs
// build/bin/bench_decoder.exe); `bench_decoder.exe --quick` leaves the 40000-pixel file out.
#include <windows.h>
#include <psapi.h>

#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "decoder/talvo_decoder.h"
#include "shared/win/unique_handle.h"

namespace {

using bench::now_ms;
using bench::utf8;

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double t0 = now_ms();
    work();
    times.push_back(now_ms() - t0);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

size_t peak_bytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  return pmc.PeakWorkingSetSize;
}

// A photo-like 6000 x 4000 JPEG: smooth gradients with fine noise, quality 90.
void make_photo(const std::wstring& path, int w, int h) {
  using vips::VImage;
  VImage xy = VImage::xyz(w, h);
  VImage r = xy[0] * (255.0 / w), g = xy[1] * (255.0 / h), b = (xy[0] + xy[1]) * (255.0 / (w + h));
  VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 12.0)->set("mean", 0.0));
  std::vector<VImage> bands = {r + noise, g + noise, b - noise};
  VImage rgb = VImage::bandjoin(bands).cast(VIPS_FORMAT_UCHAR)
                   .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  rgb.jpegsave(utf8(path).c_str(), VImage::option()->set("Q", 90));
}

void make_pyramid(const std::wstring& path, int size) {
  using vips::VImage;
  // A checker of 1024-pixel squares: cheap to make, and every tile decodes real data.
  VImage xy = VImage::xyz(size, size);
  VImage checker = ((xy[0] / 1024).cast(VIPS_FORMAT_INT) + (xy[1] / 1024).cast(VIPS_FORMAT_INT)) % 2 * 200 + 30;
  VImage rgb = checker.cast(VIPS_FORMAT_UCHAR).bandjoin({checker.cast(VIPS_FORMAT_UCHAR), VImage::black(size, size)})
                   .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  rgb.tiffsave(utf8(path).c_str(), VImage::option()
                                       ->set("tile", true)
                                       ->set("pyramid", true)
                                       ->set("tile_width", 512)
                                       ->set("tile_height", 512)
                                       ->set("compression", "deflate")
                                       ->set("bigtiff", true));
}

// Child mode: one decode in a fresh process, its peak working set over the start-up baseline.
int peak_child(const char* which, const wchar_t* path) {
  if (vips_init("bench-decoder")) return 1;
  vips_cache_set_max(0);
  // Start libvips' threads and the DLL before the baseline, as a running viewer has them.
  DecodeResult warm;
  tv_decode_result_init(&warm);
  tv_decode_thumb(path, 16, &warm, nullptr);
  tv_decode_result_free(&warm);
  const size_t base = peak_bytes();
  uint64_t pixels = 0;
  if (std::string(which) == "decoder") {
    DecodeResult r;
    tv_decode_result_init(&r);
    if (!tv_decode_file(path, &r, nullptr)) return 1;
    pixels = r.byteSize;
    tv_decode_result_free(&r);
  } else {
    vips::VImage img = vips::VImage::new_from_file(utf8(path).c_str(),
                                                   vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    size_t size = 0;
    void* mem = img.write_to_memory(&size);
    pixels = size;
    g_free(mem);
  }
  const size_t peak = peak_bytes();
  std::printf("  %-22s peak %7.1f MB over a %6.1f MB base for %6.1f MB of pixels: %.2fx the pixels\n",
              std::string(which) == "decoder" ? "tv_decode_file" : "libvips to memory",
              double(peak - base) / 1048576.0, double(base) / 1048576.0, double(pixels) / 1048576.0,
              double(peak - base) / double(pixels));
  return 0;
}

void run_child(const wchar_t* which, const std::wstring& path) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --peak " + which + L" \"" + path + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::fflush(stdout);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("  (could not start the measuring process)\n");
    return;
  }
  const win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), INFINITE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--peak") {
    return peak_child(std::wstring(argv[2]) == L"decoder" ? "decoder" : "vips", argv[3]);
  }
  const bool quick = argc > 1 && std::wstring(argv[1]) == L"--quick";
  if (vips_init("bench-decoder")) return 1;
  setvbuf(stdout, nullptr, _IONBF, 0);
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring dir = std::wstring(tmp) + L"talvo-bench";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring photo = dir + L"\\photo24mp.jpg";
  std::printf("talvo-decoder benchmark (%d libvips threads)\n", vips_concurrency_get());
  std::printf("making files in %s ...\n", utf8(dir).c_str());
  make_photo(photo, 6000, 4000);
  const std::wstring small = dir + L"\\photo6mp.jpg";
  make_photo(small, 3000, 2000);
  const std::string photo8 = utf8(photo);
  // Every call decodes anew: libvips' operation cache would otherwise hand back earlier images.
  vips_cache_set_max(0);

  std::printf("\n1. full decode of a 6000 x 4000 JPEG (11 runs each side, alternating A, B, A, B)\n");
  // The two sides take turns, so a noisy stretch of the machine slows both alike; the spread
  // and the pairwise ratios show how far one run can stray.
  std::vector<double> vipsRuns, ourRuns, ratios;
  for (int i = 0; i < 11; ++i) {
    double t0 = now_ms();
    {
      vips::VImage img = vips::VImage::new_from_file(photo8.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
      size_t size = 0;
      g_free(img.write_to_memory(&size));
    }
    vipsRuns.push_back(now_ms() - t0);
    t0 = now_ms();
    {
      DecodeResult r;
      tv_decode_result_init(&r);
      tv_decode_file(photo.c_str(), &r, nullptr);
      tv_decode_result_free(&r);
    }
    ourRuns.push_back(now_ms() - t0);
    ratios.push_back(ourRuns.back() / vipsRuns.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto lo = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  auto hi = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  std::printf("  libvips to memory: median %.1f ms (%.1f .. %.1f)\n", median(vipsRuns), lo(vipsRuns), hi(vipsRuns));
  std::printf("  tv_decode_file:    median %.1f ms (%.1f .. %.1f) (BGRA premultiplied in a mapping)\n", median(ourRuns),
              lo(ourRuns), hi(ourRuns));
  std::printf("  -> %.2fx libvips (pairwise median %.2f, %.2f .. %.2f; target <= 1.1)\n", median(ourRuns) / median(vipsRuns),
              median(ratios), lo(ratios), hi(ratios));

  std::printf("\n2. thumbnail at 256 pixels of the same JPEG (median of 15)\n");
  const double vipsThumb = median_ms(15, [&] {
    vips::VImage t = vips::VImage::thumbnail(photo8.c_str(), 256);
    size_t size = 0;
    g_free(t.write_to_memory(&size));
  });
  const double ourThumb = median_ms(15, [&] {
    DecodeResult r;
    tv_decode_result_init(&r);
    tv_decode_thumb(photo.c_str(), 256, &r, nullptr);
    tv_decode_result_free(&r);
  });
  std::printf("  libvips thumbnail: %.1f ms\n  tv_decode_thumb:   %.1f ms  -> %.2fx\n", vipsThumb, ourThumb,
              ourThumb / vipsThumb);

  std::printf("\n3. peak memory of one decode of the JPEG (fresh process each)\n");
  // Two sizes: the growth between them is the cost per pixel, the rest a fixed base.
  run_child(L"decoder", small);
  run_child(L"decoder", photo);
  run_child(L"vips", small);
  run_child(L"vips", photo);

  std::printf("\n4. 512 x 512 region reads from tiled pyramid TIFFs (median of 9 positions)\n");
  std::vector<int> sizes = {2500, 10000};
  if (!quick) sizes.push_back(40000);
  for (int size : sizes) {
    const std::wstring path = dir + L"\\pyramid" + std::to_wstring(size) + L".tif";
    const double t0 = now_ms();
    make_pyramid(path, size);
    const double made = now_ms() - t0;
    const double o0 = now_ms();
    auto decoder = openImageDecoder(path.c_str());
    const double opened = now_ms() - o0;
    if (!decoder) {
      std::printf("  %5d: could not open\n", size);
      continue;
    }
    int i = 0;
    const double full = median_ms(9, [&] {
      const int x = (size - 512) * (i % 3) / 2, y = (size - 512) * (i / 3 % 3) / 2;
      ++i;
      free(decoder->decodeRegion(x, y, 512, 512, 512, 512, nullptr, nullptr, 0));
    });
    i = 0;
    const double reduced = median_ms(9, [&] {
      const int x = (size - 4096) * (i % 3) / 2, y = (size - 4096) * (i / 3 % 3) / 2;
      ++i;
      free(decoder->decodeRegion(std::max(0, x), std::max(0, y), 4096, 4096, 512, 512, nullptr, nullptr, 0));
    });
    std::printf("  %5d x %-5d: open %.1f ms, 512 x 512 at full size %.2f ms, 4096 x 4096 shrunk to 512 %.2f ms"
                " (file made in %.0f s)\n",
                size, size, opened, full, reduced, made / 1000.0);
    decoder.reset();
    DeleteFileW(path.c_str());
  }
  DeleteFileW(photo.c_str());
  DeleteFileW(small.c_str());
  RemoveDirectoryW(dir.c_str());
  return 0;
}
