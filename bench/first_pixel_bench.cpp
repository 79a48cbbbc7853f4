// Time to first pixel: from an open request in a running viewer (a dropped file, or a step to
// the next file of the folder) to the first frame painted with the image, against a bare libvips
// decode of the same file to memory. The viewer side is the real load road in a toolkit window
// set up as the main window; the two sides alternate run by run (A, B, A, B), so a noisy
// stretch of the machine hits both, and each prints its median and spread.
//   1. a 24-megapixel JPEG, opened as a dropped file is
//   2. a 6-megapixel PNG, likewise
//   3. stepping to the next of ten 24-megapixel JPEGs
// Target: at most 1.15 times the bare decode. Run it under Wine with scripts/bench.
#include <windows.h>

#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "decoder/image_decoder.h"
#include "decoder/talvo_decoder.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/pipeline_windows.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/exif_rotation.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/pixel_math.h"
#include "viewer/pipeline/road_rules.h"

namespace {

using bench::now_ms;
using bench::utf8;

void make_photo(const std::wstring& path, int w, int h) {
  using vips::VImage;
  VImage xy = VImage::xyz(w, h);
  VImage r = xy[0] * (255.0 / w), g = xy[1] * (255.0 / h), b = (xy[0] + xy[1]) * (255.0 / (w + h));
  VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 12.0)->set("mean", 0.0));
  std::vector<VImage> bands = {r + noise, g + noise, b - noise};
  VImage rgb = VImage::bandjoin(bands).cast(VIPS_FORMAT_UCHAR)
                   .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  const std::string p = utf8(path);
  if (path.size() > 4 && path.substr(path.size() - 4) == L".png")
    rgb.pngsave(p.c_str(), VImage::option()->set("compression", 3));
  else
    rgb.jpegsave(p.c_str(), VImage::option()->set("Q", 90));
}

double bare_decode(const std::wstring& path) {
  const std::string p = utf8(path);
  const double t0 = now_ms();
  vips::VImage img = vips::VImage::new_from_file(p.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
  size_t size = 0;
  g_free(img.write_to_memory(&size));
  return now_ms() - t0;
}

struct Viewer {
  uint64_t window = 0, view = 0;

  bool start() {
    if (ui_init() != 0) return false;
    UiWindowDesc d{};
    d.title = L"first pixel";
    d.width = 1024;
    d.height = 700;
    d.systemFrame = 1;
    d.resizable = 1;
    d.noLayered = 1;
    window = ui_window_create(&d);
    if (!window) return false;
    const uint64_t root = ui_vbox(), hint = ui_vbox(), label = ui_label(L"");
    view = ui_image_view();
    ui_widget_add_child(hint, label);
    ui_widget_add_child(root, hint);
    ui_widget_add_child(root, view);
    ui_widget_set_visible(hint, 0);
    ui_window_set_root(window, root);
    ui_window_prepare_rt(window);
    ui_window_show_immediate(window);
    g_main.window = window;
    g_main.hwnd = ui_window_hwnd(window);
    // The viewer's own procedure: WM_BG_DECODE_DONE hands a result over at once.
    install_main_wnd_proc(g_main.hwnd);
    g_main.image_view = view;
    g_main.hint_panel = hint;
    g_main.hint_label = label;
    install_pipeline_windows();
    g_large_image = new LargeImageController(view, window);
    return true;
  }

  // Runs the message loop until the view holds the image of the expected width (whole, or as the
  // large-image controller's preview of it), then paints the frame the window owes (the first
  // with the image) and returns when it is presented.
  bool wait_first_frame(int width, double* handedOver = nullptr) {
    const double give_up = now_ms() + 60000;
    // A preview shown through the tiled display reports the full size as the view's width.
    auto shown = [&] {
      return ui_image_raw_width(view) == width || (g_large_image->imageWidth() == width && ui_image_width(view) > 0);
    };
    while (now_ms() < give_up) {
      MSG msg;
      // Looked at after every message: work queued behind the hand-over is not the first frame's.
      bool seen = shown();
      while (!seen && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        seen = shown();
      }
      if (seen) {
        if (handedOver) *handedOver = now_ms();
        UpdateWindow(g_main.hwnd);
        return true;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return false;
  }

  // Lets the work the last load left running (the whole decode behind a preview, the cache
  // writes, the tiles it asks for) end without cancelling it, so the bare decode that follows
  // has the machine to itself, as the viewer's side does.
  void finish_background() {
    const double give_up = now_ms() + 60000;
    while ((bg_workers_alive() > 0 || g_large_image->inflightCount() > 0) && now_ms() < give_up) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    image_cache().waitForWrites(10000);
  }

  // Empties the view and lets every earlier load end, so each run starts alike.
  void settle() {
    cancel_loads_for_exit();
    g_large_image->close();
    ui_image_clear(view);
    while (bg_workers_alive() > 0) Sleep(1);
    UpdateWindow(g_main.hwnd);
  }
};

struct Spread {
  std::vector<double> v;
  double median() const {
    auto s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[s.size() / 2];
  }
  double lo() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
  double hi() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

void report(const char* what, const Spread& bare, const Spread& ours) {
  Spread ratios;
  for (size_t i = 0; i < bare.v.size() && i < ours.v.size(); ++i) ratios.v.push_back(ours.v[i] / bare.v[i]);
  std::printf("  libvips to memory:   median %7.1f ms  (%.1f .. %.1f)\n", bare.median(), bare.lo(), bare.hi());
  std::printf("  %-20s median %7.1f ms  (%.1f .. %.1f)\n", what, ours.median(), ours.lo(), ours.hi());
  std::printf("  -> %.2fx the bare decode (pairwise %.2f .. %.2f; target <= 1.15)\n", ours.median() / bare.median(),
              ratios.lo(), ratios.hi());
}

// Alternates: bare decode, then the viewer opening the file as a drop does.
void bench_open(Viewer& viewer, const std::wstring& path, int width, int runs) {
  Spread bare, ours, prelude, shown, decode;
  for (int i = 0; i < runs; ++i) {
    viewer.finish_background();
    bare.v.push_back(bare_decode(path));
    viewer.settle();
    const double t0 = now_ms();
    open_path(path.c_str());
    prelude.v.push_back(now_ms() - t0);
    double handedOver = 0;
    if (!viewer.wait_first_frame(width, &handedOver)) {
      std::printf("  the viewer did not show %s\n", utf8(path).c_str());
      return;
    }
    ours.v.push_back(now_ms() - t0);
    shown.v.push_back(handedOver - t0);
    decode.v.push_back(decode_path_record().decodeMs);
  }
  std::printf("  road: %s; medians: the open request returns after %.1f ms, the worker's decode takes %.1f ms,\n"
              "  the image is in the view after %.1f ms\n",
              decode_path_record().method, prelude.median(), decode.median(), shown.median());
  report("open to first frame:", bare, ours);
}

// Alternates: bare decode of the next file, then the step to it.
void bench_step(Viewer& viewer, const std::vector<std::wstring>& files, int width) {
  Spread bare, ours;
  viewer.settle();
  open_path(files[0].c_str());
  viewer.wait_first_frame(width);
  for (size_t i = 1; i < files.size(); ++i) {
    viewer.finish_background();
    bare.v.push_back(bare_decode(files[i]));
    // The view keeps the previous image while the next loads: wait for the new one by its path.
    const double t0 = now_ms();
    g_file_list.next();
    load_current();
    const double give_up = now_ms() + 60000;
    auto shown = [] { return decode_path_record().ok && std::string(decode_path_record().method) != "bg-pending"; };
    while (now_ms() < give_up) {
      MSG msg;
      bool seen = shown();
      while (!seen && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        seen = shown();
      }
      if (seen) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    UpdateWindow(g_main.hwnd);
    ours.v.push_back(now_ms() - t0);
  }
  std::printf("  road: %s\n", decode_path_record().method);
  report("step to first frame:", bare, ours);
}

// Where the time beyond the decode goes: the steps of the road before the worker starts, and the
// hand-over of the pixels to the view with the paint that follows.
void bench_pieces(Viewer& viewer, const std::wstring& path) {
  viewer.settle();
  double t0 = now_ms();
  g_file_list.open(path.c_str());
  const double list = now_ms() - t0;
  t0 = now_ms();
  SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
  const double trim = now_ms() - t0;
  t0 = now_ms();
  relayout_main_window();
  const double layout = now_ms() - t0;
  t0 = now_ms();
  const int turn = exif_rotation(path.c_str());
  const double exif = now_ms() - t0;
  int w = 0, h = 0;
  t0 = now_ms();
  tv_probe(path.c_str(), &w, &h);
  const double probe = now_ms() - t0;
  DecodeResult r;
  tv_decode_result_init(&r);
  t0 = now_ms();
  tv_decode_file(path.c_str(), &r, nullptr);
  const double decode = now_ms() - t0;
  t0 = now_ms();
  ui_image_set_pixels(viewer.view, viewer.window, r.pixels, r.width, r.height, 0);
  const double upload = now_ms() - t0;
  ui_window_invalidate(viewer.window);
  t0 = now_ms();
  UpdateWindow(g_main.hwnd);
  const double paint = now_ms() - t0;
  // The hand-over of a preview: the controller shows it as the tiles of its pyramid level.
  int pw = 0, ph = 0;
  pixmath::preview_size(r.width, r.height, 2048, &pw, &ph);
  std::vector<uint8_t> preview(size_t(pw) * ph * 4, 0x80);
  viewer.settle();
  t0 = now_ms();
  g_large_image->openWithPreview(path.c_str(), r.width, r.height, preview.data(), pw, ph);
  const double controller = now_ms() - t0;
  ui_window_invalidate(viewer.window);
  t0 = now_ms();
  UpdateWindow(g_main.hwnd);
  const double tiledPaint = now_ms() - t0;
  tv_decode_result_free(&r);
  // The reduced reads a large JPEG's preview may come from (a half and a quarter of each side),
  // against libvips' own shrink-on-load of the file to memory.
  if (std::max(w, h) > road::kPreviewEdge && road::is_jpeg(path.c_str())) {
    for (int factor : {2, 4}) {
      t0 = now_ms();
      std::unique_ptr<ImageDecoder> decoder = openImageDecoder(path.c_str());
      if (decoder) std::free(decoder->decodeRegion(0, 0, w, h, w / factor, h / factor, nullptr, nullptr, 0));
      const double reduced = now_ms() - t0;
      t0 = now_ms();
      vips::VImage shrunk = vips::VImage::new_from_file(
          utf8(path).c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("shrink", factor));
      size_t size = 0;
      g_free(shrunk.write_to_memory(&size));
      std::printf("  read at 1/%d: the decoder's region %.1f ms, libvips' shrink-on-load to memory %.1f ms\n", factor,
                  reduced, now_ms() - t0);
    }
  }
  std::printf("  listing %.1f ms, working-set trim %.1f ms, relayout %.1f ms\n", list, trim, layout);
  std::printf("  a %dx%d preview to the controller %.1f ms, its paint %.1f ms\n", pw, ph, controller, tiledPaint);
  std::printf("  EXIF turn %.1f ms (%d), probe %.1f ms, tv_decode_file %.1f ms, upload to the view %.1f ms, paint %.1f ms\n",
              exif, turn, probe, decode, upload, paint);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool quick = argc > 1 && std::wstring(argv[1]) == L"--quick";
  if (vips_init("bench-first-pixel")) return 1;
  vips_cache_set_max(0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring dir = std::wstring(tmp) + L"talvo-first-pixel";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring pngDir = dir + L"\\png";
  CreateDirectoryW(pngDir.c_str(), nullptr);
  std::printf("time to first pixel (%d libvips threads)\nmaking files in %s ...\n", vips_concurrency_get(),
              utf8(dir).c_str());
  std::vector<std::wstring> photos;
  const std::wstring first = dir + L"\\photo01.jpg";
  make_photo(first, 6000, 4000);
  photos.push_back(first);
  for (int i = 2; i <= 10; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\photo%02d.jpg", i);
    photos.push_back(dir + name);
    CopyFileW(first.c_str(), photos.back().c_str(), FALSE);
  }
  const std::wstring png = pngDir + L"\\photo6mp.png";
  make_photo(png, 3000, 2000);
  WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
  GetFileAttributesExW(first.c_str(), GetFileExInfoStandard, &a);
  GetFileAttributesExW(png.c_str(), GetFileExInfoStandard, &b);
  std::printf("JPEG %.1f MB, PNG %.1f MB\n", a.nFileSizeLow / 1048576.0, b.nFileSizeLow / 1048576.0);

  Viewer viewer;
  if (!viewer.start()) {
    std::printf("no toolkit window\n");
    return 1;
  }
  const int runs = quick ? 3 : 7;
  std::printf("\n1. 24-megapixel JPEG, dropped on the viewer (%d runs each side, alternating)\n", runs);
  bench_open(viewer, first, 6000, runs);
  bench_pieces(viewer, first);
  std::printf("\n2. 6-megapixel PNG, dropped on the viewer (%d runs each side, alternating)\n", runs);
  bench_open(viewer, png, 3000, runs);
  bench_pieces(viewer, png);
  std::printf("\n3. stepping through ten 24-megapixel JPEGs (9 steps, alternating with bare decodes)\n");
  bench_step(viewer, photos, 6000);

  viewer.settle();
  delete g_large_image;
  g_large_image = nullptr;
  ui_shutdown();
  for (const auto& p : photos) DeleteFileW(p.c_str());
  DeleteFileW(png.c_str());
  RemoveDirectoryW(pngDir.c_str());
  RemoveDirectoryW(dir.c_str());
  return 0;
}
