// The viewer's caches against decoding, on the same files in one run, the two sides alternating:
//   - a hit of the on-disk image cache for a 24-megapixel image (look-up, map, copy into a
//     page-file-backed buffer as the background worker does, release) against tv_decode_file of
//     the same JPEG (target: the hit at most 0.2x the decode)
//   - a camera RAW file's embedded preview (what is on screen first) against the full demosaic
//     (target: at most 0.2x)
//   - tv_decode_file's peak memory against the pixels' size at two image sizes, in a fresh child
//     process each, so the cost per pixel and the fixed base separate (target 1.2x the pixels
//     plus a base); libvips decoding to memory alongside for comparison
// Run under Wine from build/bin: `wine bench_cache.exe` (scripts/bench sets up Wine the same way).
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
#include "tests/support/fixtures.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/pixel_buffer.h"

namespace {

using bench::now_ms;
using bench::utf8;

volatile uint64_t g_sink = 0;  // keeps copies the optimiser would otherwise drop

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread_of(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t.front(), t.back()};
}

// Runs a and b alternately, `runs` times each.
void alternate(int runs, const std::function<void()>& a, const std::function<void()>& b, Spread* sa, Spread* sb) {
  std::vector<double> ta, tb;
  for (int i = 0; i < runs; ++i) {
    double t0 = now_ms();
    a();
    ta.push_back(now_ms() - t0);
    t0 = now_ms();
    b();
    tb.push_back(now_ms() - t0);
  }
  *sa = spread_of(ta);
  *sb = spread_of(tb);
}

void print_pair(const char* a, const Spread& sa, const char* b, const Spread& sb) {
  std::printf("  %-34s median %8.1f ms (%.1f .. %.1f)\n", a, sa.median, sa.low, sa.high);
  std::printf("  %-34s median %8.1f ms (%.1f .. %.1f)\n", b, sb.median, sb.low, sb.high);
  std::printf("  ratio %.3fx\n", sa.median / sb.median);
}

bool write_bytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  fclose(f);
  return ok;
}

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

size_t peak_bytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  return pmc.PeakWorkingSetSize;
}

int peak_child(bool decoder, const wchar_t* path) {
  if (vips_init("bench-cache")) return 1;
  vips_cache_set_max(0);
  DecodeResult warm;
  tv_decode_result_init(&warm);
  tv_decode_thumb(path, 16, &warm, nullptr);
  tv_decode_result_free(&warm);
  const size_t base = peak_bytes();
  uint64_t pixels = 0;
  if (decoder) {
    DecodeResult r;
    tv_decode_result_init(&r);
    if (!tv_decode_file(path, &r, nullptr)) return 1;
    pixels = r.byteSize;
    tv_decode_result_free(&r);
  } else {
    vips::VImage img = vips::VImage::new_from_file(utf8(path).c_str(),
                                                   vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    // Four bands, as the decoder delivers, so the two sides hold the same output.
    img = img.bandjoin_const({255});
    size_t size = 0;
    void* mem = img.write_to_memory(&size);
    pixels = size;
    g_free(mem);
  }
  const size_t peak = peak_bytes();
  std::printf("  %-26s %7.1f MB of pixels: peak %7.1f MB over the base = %.2fx the pixels\n",
              decoder ? "tv_decode_file" : "libvips to memory (RGBA)", double(pixels) / 1048576.0,
              double(peak - base) / 1048576.0, double(peak - base) / double(pixels));
  return 0;
}

void run_child(bool decoder, const std::wstring& path) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --peak " + (decoder ? L"decoder" : L"vips") + L" \"" + path + L"\"";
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
  if (argc == 4 && std::wstring(argv[1]) == L"--peak") return peak_child(std::wstring(argv[2]) == L"decoder", argv[3]);
  if (vips_init("bench-cache")) return 1;
  vips_cache_set_max(0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  testsupport::TempDir dir;
  std::printf("viewer cache benchmark; files in %s\n", utf8(dir.Path()).c_str());

  // 1. Cache hit against the full decode.
  const std::wstring photo = dir.Path() + L"\\photo24mp.jpg";
  make_photo(photo, 6000, 4000);
  ImageCache cache;
  cache.setFolder(dir.Path());
  cache.scan();
  {
    DecodeResult r;
    tv_decode_result_init(&r);
    if (!tv_decode_file(photo.c_str(), &r, nullptr)) return 1;
    cache.writeAsync(photo.c_str(), static_cast<const uint8_t*>(r.pixels), r.width, r.height, r.width * 4, r.width,
                     r.height);
    tv_decode_result_free(&r);
    cache.waitForWrites(INFINITE);
  }
  std::printf("\n1. 6000 x 4000 JPEG: cache hit (map, copy to a page-file buffer, release) against "
              "tv_decode_file, 7 runs each alternating\n");
  Spread hit, decode;
  bool hitFailed = false;
  alternate(
      7,
      [&] {
        ImageCache::Hit h = cache.lookup(photo.c_str());
        if (!h.found) {
          hitFailed = true;
          return;
        }
        void* handle = nullptr;
        const uint64_t bytes = uint64_t(h.rowBytes) * h.height;
        if (uint8_t* dst = alloc_pixel_buffer(bytes, &handle)) {
          memcpy(dst, h.pixels, size_t(bytes));
          free_pixel_buffer(dst, handle);
        }
        cache.release(h);
      },
      [&] {
        DecodeResult r;
        tv_decode_result_init(&r);
        tv_decode_file(photo.c_str(), &r, nullptr);
        tv_decode_result_free(&r);
      },
      &hit, &decode);
  if (hitFailed) std::printf("  (a look-up missed)\n");
  print_pair("cache hit, worker road", hit, "tv_decode_file", decode);
  // The UI road hands the mapped pixels straight to the image view, which copies them once.
  Spread uiHit, decode2;
  alternate(
      7,
      [&] {
        ImageCache::Hit h = cache.lookup(photo.c_str());
        if (!h.found) return;
        const uint64_t bytes = uint64_t(h.rowBytes) * h.height;
        if (uint8_t* dst = static_cast<uint8_t*>(malloc(size_t(bytes)))) {
          memcpy(dst, h.pixels, size_t(bytes));
          g_sink = g_sink + dst[bytes / 2] + dst[bytes - 1];
          free(dst);
        }
        cache.release(h);
      },
      [&] {
        DecodeResult r;
        tv_decode_result_init(&r);
        tv_decode_file(photo.c_str(), &r, nullptr);
        tv_decode_result_free(&r);
      },
      &uiHit, &decode2);
  print_pair("cache hit, UI road (one heap copy)", uiHit, "tv_decode_file", decode2);
  Spread mapOnly, copyOnly;
  void* scratchHandle = nullptr;
  alternate(
      7,
      [&] {
        ImageCache::Hit h = cache.lookup(photo.c_str());
        volatile uint64_t sum = 0;
        const uint64_t bytes = uint64_t(h.rowBytes) * h.height;
        for (uint64_t at = 0; at < bytes; at += 4096) sum = sum + h.pixels[at];
        cache.release(h);
      },
      [&] {
        const uint64_t bytes = uint64_t(6000) * 4000 * 4;
        if (uint8_t* dst = alloc_pixel_buffer(bytes, &scratchHandle)) {
          for (uint64_t at = 0; at < bytes; at += 4096) dst[at] = 1;
          free_pixel_buffer(dst, scratchHandle);
        }
      },
      &mapOnly, &copyOnly);
  std::printf("  parts: look-up and reading every page of the mapping %.1f ms; first touch of a fresh "
              "page-file buffer %.1f ms\n",
              mapOnly.median, copyOnly.median);
  std::printf("  target: at most 0.2x\n");

  // 2. RAW preview against the full demosaic.
  const std::wstring dng = dir.Path() + L"\\camera.dng";
  if (!write_bytes(dng, testsupport::MakeDng(6000, 4000, 1600, 1066))) return 1;
  std::printf("\n2. 6000 x 4000 DNG: embedded preview (tv_decode_file) against the full demosaic "
              "(raw_decode_full), 5 runs each alternating\n");
  Spread preview, full;
  alternate(
      5,
      [&] {
        DecodeResult r;
        tv_decode_result_init(&r);
        tv_decode_file(dng.c_str(), &r, nullptr);
        if (!r.rawPreview) std::printf("  (no RAW preview: %s)\n", r.decoderName);
        tv_decode_result_free(&r);
      },
      [&] {
        uint8_t* px = nullptr;
        void* handle = nullptr;
        int w = 0, h = 0;
        size_t size = 0;
        if (raw_decode_full(dng.c_str(), &px, &w, &h, &size, &handle)) free_pixel_buffer(px, handle);
      },
      &preview, &full);
  print_pair("embedded preview", preview, "full demosaic", full);
  std::printf("  target: at most 0.2x\n");

  // 3. Peak memory of one decode.
  std::printf("\n3. peak memory of one decode (fresh process each; two sizes split per-pixel cost and base)\n");
  const std::wstring small = dir.Path() + L"\\photo6mp.jpg";
  make_photo(small, 3000, 2000);
  const std::wstring middle = dir.Path() + L"\\photo12mp.jpg";
  make_photo(middle, 4243, 2828);
  for (bool decoder : {true, false}) {
    run_child(decoder, small);
    run_child(decoder, middle);
    run_child(decoder, photo);
  }
  return 0;
}
