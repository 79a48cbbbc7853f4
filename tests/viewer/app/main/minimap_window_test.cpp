// The minimap in the main window built in this process, over a picture too large for one bitmap
// that the load road shows tiled: clicks and drags go through the window's own mouse handling,
// the view is read back from the large-image controller and from screenshots, and the minimap is
// hidden with its close button and shown again through the context menu and the settings page.
// DESKTOP: the main window comes to the foreground and the context menu stays open on it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared/settings/settings.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/viewer/app/main_window_fixture.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_context.h"
#include "viewer/app/control/context_menu_main.h"
#include "viewer/app/control/shortcuts.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/windows/settings_window.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Wider than any bitmap, so the load road shows it through the tiled display.
constexpr int kW = 16800, kH = 6000;

struct Point {
  float x, y;
};

// Where the whole picture lies in the box: the box inset by 2 DIPs, the picture centred in it at
// its own aspect ratio.
struct Picture {
  float x, y, scale;
  Point At(float fx, float fy) const { return {x + fx * kW * scale, y + fy * kH * scale}; }
};

UiRect box_rect() { return ui_widget_get_rect(g_main.minimap); }

Picture picture_in(const UiRect& box) {
  const float areaW = box.right - box.left - 4, areaH = box.bottom - box.top - 4;
  const float s = std::min(areaW / kW, areaH / kH);
  return {box.left + 2 + (areaW - kW * s) / 2, box.top + 2 + (areaH - kH * s) / 2, s};
}

// The part of the picture the view shows, in full-image pixels.
LargeImageController::ViewportInfo view_info() {
  LargeImageController::ViewportInfo info;
  EXPECT_TRUE(g_large_image->viewportInImage(&info));
  return info;
}
Point view_centre() {
  const auto info = view_info();
  return {(info.x0 + info.x1) / 2, (info.y0 + info.y1) / 2};
}
// The view rectangle's centre as the box draws it.
Point rect_centre_in_box() {
  const Picture pic = picture_in(box_rect());
  const Point c = view_centre();
  return {pic.x + c.x * pic.scale, pic.y + c.y * pic.scale};
}

// The tile flow has come to rest: no debounce, no switch, nothing in flight.
bool settled() {
  return !g_large_image->debounceRunning() && g_large_image->targetLevel() < 0 &&
         g_large_image->inflightCount() == 0 && !g_large_image->tilePollRunning();
}

void press(Point p) { ASSERT_EQ(ui_debug_mouse_down(g_main.window, p.x, p.y), 0); }
void move_to(Point p) { ASSERT_EQ(ui_debug_mouse_move(g_main.window, p.x, p.y), 0); }
void release(Point p) { ASSERT_EQ(ui_debug_mouse_up(g_main.window, p.x, p.y), 0); }
void click(Point p) { ASSERT_EQ(ui_debug_click_at(g_main.window, p.x, p.y), 0); }
// Pressed at `from`, moved there in five steps, released.
void drag(Point from, Point to) {
  press(from);
  for (int i = 1; i <= 5; ++i) move_to({from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5});
  release(to);
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  const uint8_t* At(int x, int y) const { return &bgra[(size_t(y) * width + x) * 4]; }
};

// The view rectangle's outline colour (0.2, 0.6, 1.0), which the pattern never shows where the
// box lies.
bool is_view_blue(const uint8_t* p) { return p[0] > 200 && p[1] > 120 && p[1] < 190 && p[2] < 90; }

int blue_in(const Shot& s, const UiRect& r) {
  int n = 0;
  for (int y = std::max(0, int(r.top)); y < int(r.bottom) && y < s.height; ++y)
    for (int x = std::max(0, int(r.left)); x < int(r.right) && x < s.width; ++x) n += is_view_blue(s.At(x, y));
  return n;
}

// The settings window's switch that follows the label with this text: its centre, from the dump.
bool switch_after(const std::string& label, Point* centre, bool* on) {
  const std::string d = viewertest::dump_window(settings_window());
  const size_t at = d.find("\"text\": \"" + label + "\"");
  if (at == std::string::npos) return false;
  const size_t toggle = d.find("\"type\": \"Toggle\"", at);
  if (toggle == std::string::npos) return false;
  float l = 0, t = 0, r = 0, b = 0;
  const size_t rect = d.find("\"rect\": [", toggle);
  if (rect == std::string::npos || std::sscanf(d.c_str() + rect, "\"rect\": [%f, %f, %f, %f]", &l, &t, &r, &b) != 4)
    return false;
  *centre = {(l + r) / 2, (t + b) / 2};
  const size_t state = d.find("\"on\": ", toggle);
  *on = state != std::string::npos && d.compare(state + 6, 4, "true") == 0;
  return true;
}

class MinimapWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    viewertest::MainWindowOptions options;
    options.language = L"en-US";
    options.width = 720;
    options.height = 540;
    ASSERT_TRUE(viewertest::build_main_window(options));
    ui_debug_set_menu_autoclose(0);
    settings_folder_ = new testsupport::TempDir;
    ASSERT_TRUE(locate_settings_file_in(settings_folder_->Path().c_str(), settings_folder_->Path().c_str()));
  }
  static void TearDownTestSuite() {
    locate_settings_file_in(nullptr, nullptr);
    delete settings_folder_;
    settings_folder_ = nullptr;
  }

  // The picture opened by the load road and zoomed in 8 times from its fit, so that the view
  // shows an eighth of its width and the minimap is needed.
  void SetUp() override {
    minimap_set_hidden(false);
    path_ = dir_.Path() + L"\\wide.tif";
    ASSERT_TRUE(testsupport::WritePatternTiff(path_, kW, kH, true)) << vips_error_buffer();
    open_path(path_.c_str());
    ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
    ASSERT_STREQ(decode_path_record().method, "tiled");
    ASSERT_TRUE(g_large_image->isActive());
    ASSERT_TRUE(PumpUntil(settled, 30000));
    EXPECT_FALSE(minimap_visible()) << "the whole picture fits";
    ui_image_set_zoom(g_main.image_view, ui_image_get_zoom(g_main.image_view) * 8);
    ASSERT_TRUE(PumpUntil(settled, 30000));
    ui_window_relayout(g_main.window);
    ASSERT_TRUE(minimap_visible());
  }

  // The tile workers and the preview builder read the file: they end before it is deleted.
  void TearDown() override {
    ui_menu_close(g_main.window);
    if (settings_window_visible()) hide_settings_window();
    g_large_image->close();
    PumpUntil([] { return !g_large_image->previewBuildRunning(); }, 30000);
    g_file_list.clear();
  }

  // The main window's frame as it is drawn now.
  Shot screenshot() {
    ui_window_invalidate(g_main.window);
    UpdateWindow(g_main.hwnd);
    const std::wstring path = dir_.Path() + L"\\minimap_window.png";
    Shot s;
    if (ui_debug_screenshot(g_main.window, path.c_str()) != 0) return s;
    s.bgra = testsupport::ReadPngBgra(path, &s.width, &s.height);
    return s;
  }
  // The mean red and green over the middle of the view: which part of the pattern it shows.
  Point shown_pattern_at_view_centre() {
    const Shot s = screenshot();
    const UiRect v = ui_widget_get_rect(g_main.image_view);
    const int cx = int((v.left + v.right) / 2), cy = int((v.top + v.bottom) / 2);
    double r = 0, g = 0;
    int n = 0;
    for (int y = cy - 16; y < cy + 16; ++y)
      for (int x = cx - 16; x < cx + 16; ++x) {
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
        r += s.At(x, y)[2];
        g += s.At(x, y)[1];
        ++n;
      }
    return n ? Point{float(r / n), float(g / n)} : Point{-1, -1};
  }
  static std::string ini() { return viewertest::read_file(settings_path()); }
  void keep(const wchar_t* name) { viewertest::screenshot(g_main.window, name, 100); }

  static testsupport::TempDir* settings_folder_;
  testsupport::TempDir dir_;
  std::wstring path_;
};

testsupport::TempDir* MinimapWindowTest::settings_folder_ = nullptr;

// A click on the picture outside the view rectangle centres the view on that point, as far as the
// picture's edges let it, and the view then shows that part of the picture.
TEST_F(MinimapWindowTest, AClickOnThePictureCentresTheViewThere) {
  const auto before = view_info();
  const float halfW = (before.x1 - before.x0) / 2, halfH = (before.y1 - before.y0) / 2;
  ASSERT_LT(halfW, kW / 8.0f);
  struct Case {
    const char* where;
    float fx, fy;  // the point clicked, as a share of the picture's width and height
  };
  const Case cases[] = {
      {"left, low", 0.2f, 0.75f},
      {"right, high", 0.8f, 0.25f},
      {"top left corner", 0.0f, 0.0f},
      {"bottom right corner", 1.0f, 1.0f},
      {"middle", 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    click(picture_in(box_rect()).At(c.fx, c.fy));
    const Point want{std::clamp(c.fx * kW, halfW, kW - halfW), std::clamp(c.fy * kH, halfH, kH - halfH)};
    const Point got = view_centre();
    EXPECT_NEAR(got.x, want.x, 20);
    EXPECT_NEAR(got.y, want.y, 20);
    ASSERT_TRUE(PumpUntil(settled, 30000));
    // Red follows x and green follows y over the whole pattern.
    const Point shown = shown_pattern_at_view_centre();
    EXPECT_NEAR(shown.x, 255.0f * want.x / kW, 10);
    EXPECT_NEAR(shown.y, 255.0f * want.y / kH, 10);
  }
  keep(L"minimap_click.png");
}

// Pressing inside the view rectangle does not move the view; dragging then carries the view
// with the rectangle, the grabbed point staying under the pointer. A press outside it moves the
// view once, and dragging on from there moves it no further.
TEST_F(MinimapWindowTest, DraggingTheViewRectanglePansTheView) {
  click(picture_in(box_rect()).At(0.35f, 0.35f));
  const Point start = view_centre();
  const Picture pic = picture_in(box_rect());
  const Point grab{rect_centre_in_box().x + 3, rect_centre_in_box().y + 2};
  press(grab);
  EXPECT_NEAR(view_centre().x, start.x, 1) << "no jump when the rectangle is grabbed";
  EXPECT_NEAR(view_centre().y, start.y, 1);
  for (int i = 1; i <= 5; ++i) {
    move_to({grab.x + 8.0f * i, grab.y + 4.0f * i});
    EXPECT_NEAR(view_centre().x, start.x + 8.0f * i / pic.scale, 20) << "step " << i;
    EXPECT_NEAR(view_centre().y, start.y + 4.0f * i / pic.scale, 20) << "step " << i;
  }
  release({grab.x + 40, grab.y + 20});
  const Point dragged = view_centre();
  move_to({grab.x, grab.y});  // moves after the release leave the view alone
  EXPECT_NEAR(view_centre().x, dragged.x, 1);
  ASSERT_TRUE(PumpUntil(settled, 30000));
  const Point shown = shown_pattern_at_view_centre();
  EXPECT_NEAR(shown.x, 255.0f * dragged.x / kW, 10);
  EXPECT_NEAR(shown.y, 255.0f * dragged.y / kH, 10);

  const Point outside = pic.At(0.15f, 0.8f);
  drag(outside, {outside.x + 30, outside.y - 10});
  EXPECT_NEAR(view_centre().x, 0.15f * kW, 20) << "the view jumped once, to the press";
  EXPECT_NEAR(view_centre().y, 0.8f * kH, 20);
}

// The title strip drags the box; the view stays. The box never leaves the image panel, and a
// relayout keeps it where it was put.
TEST_F(MinimapWindowTest, DraggingTheTitleStripMovesTheBox) {
  const UiRect panel = ui_widget_get_rect(g_main.image_stack);
  const UiRect home = box_rect();
  EXPECT_FLOAT_EQ(home.left, panel.right - 192 - 8);
  EXPECT_FLOAT_EQ(home.top, panel.bottom - 148 - 8);
  const Point view = view_centre();

  drag({home.left + 60, home.top + 9}, {home.left + 60 - 250, home.top + 9 - 150});
  UiRect moved = box_rect();
  EXPECT_FLOAT_EQ(moved.left, home.left - 250);
  EXPECT_FLOAT_EQ(moved.top, home.top - 150);
  EXPECT_FLOAT_EQ(moved.right - moved.left, 192);
  EXPECT_NEAR(view_centre().x, view.x, 1);
  EXPECT_NEAR(view_centre().y, view.y, 1);
  relayout_main_window();
  EXPECT_FLOAT_EQ(box_rect().left, moved.left);
  // The picture went with the box: a click on it still centres the view there.
  click(picture_in(box_rect()).At(0.7f, 0.3f));
  EXPECT_NEAR(view_centre().x, 0.7f * kW, 20);
  keep(L"minimap_moved.png");

  moved = box_rect();
  drag({moved.left + 60, moved.top + 9}, {moved.left - 2000, moved.top - 2000});
  EXPECT_FLOAT_EQ(box_rect().left, panel.left);
  EXPECT_FLOAT_EQ(box_rect().top, panel.top);
  moved = box_rect();
  drag({moved.left + 60, moved.top + 9}, {moved.left + 3000, moved.top + 3000});
  EXPECT_FLOAT_EQ(box_rect().right, panel.right);
  EXPECT_FLOAT_EQ(box_rect().bottom, panel.bottom);
}

// The close button hides the minimap for the rest of the run without touching the settings file;
// the context menu shows it again in its corner, and so does the settings page's switch, which
// writes the choice.
TEST_F(MinimapWindowTest, TheCloseButtonHidesItUntilTheMenuOrTheSettingsShowItAgain) {
  const UiRect home = box_rect();
  drag({home.left + 60, home.top + 9}, {home.left - 40, home.top - 60});
  const UiRect box = box_rect();
  ASSERT_GT(blue_in(screenshot(), box), 20);
  const std::string ini_before = ini();

  click({box.right - 9, box.top + 9});
  EXPECT_TRUE(minimap_hidden());
  EXPECT_FALSE(minimap_visible());
  EXPECT_TRUE(minimap_needed());
  EXPECT_EQ(blue_in(screenshot(), box), 0) << "nothing of the box is drawn";
  const Point view = view_centre();
  click(picture_in(box).At(0.1f, 0.9f));  // where the picture was: the minimap takes no clicks
  EXPECT_NEAR(view_centre().x, view.x, 1);
  EXPECT_NEAR(view_centre().y, view.y, 1);
  // It stays hidden for the next image and at any zoom; the file is not written.
  load_current();
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
  ASSERT_TRUE(PumpUntil(settled, 30000));
  ui_image_set_zoom(g_main.image_view, ui_image_get_zoom(g_main.image_view) * 8);
  ASSERT_TRUE(PumpUntil(settled, 30000));
  EXPECT_TRUE(minimap_needed());
  EXPECT_FALSE(minimap_visible());
  EXPECT_EQ(ini(), ini_before);

  // The context menu offers to show it; chosen, it is back in its corner and still not written.
  ASSERT_EQ(ui_debug_right_click_at(g_main.window, 200, 200), 0);
  ASSERT_TRUE(ui_debug_menu_is_open(g_main.window));
  const auto menu = ui::GetContext()->GetMenu(full_context_menu());
  ASSERT_TRUE(menu);
  ASSERT_GE(menu->FindIndexById(kMenuMinimap), 0);
  ASSERT_EQ(ui_debug_menu_click_id(g_main.window, kMenuMinimap), 0);
  ui_debug_pump();
  EXPECT_TRUE(minimap_visible());
  EXPECT_FLOAT_EQ(box_rect().left, home.left);
  EXPECT_FLOAT_EQ(box_rect().top, home.top);
  EXPECT_GT(blue_in(screenshot(), box_rect()), 20);
  EXPECT_EQ(ini(), ini_before);

  // Hidden again, then shown by the settings page's switch, which was built showing it off.
  click({home.right - 9, home.top + 9});
  ASSERT_FALSE(minimap_visible());
  ASSERT_EQ(ui_debug_right_click_at(g_main.window, 200, 200), 0);
  ASSERT_EQ(ui_debug_menu_click_id(g_main.window, kMenuSettings), 0);
  ui_debug_pump();
  ASSERT_TRUE(settings_window_visible());
  ASSERT_EQ(selected_settings_page(), 0);
  Point at{};
  bool on = true;
  ASSERT_TRUE(switch_after("Show minimap", &at, &on));
  EXPECT_FALSE(on);
  ASSERT_EQ(ui_debug_click_at(settings_window(), at.x, at.y), 0);
  ui_debug_pump();
  EXPECT_TRUE(minimap_visible());
  EXPECT_FLOAT_EQ(box_rect().left, home.left);
  EXPECT_NE(ini().find("[minimap]"), std::string::npos);
  EXPECT_NE(ini().find("hidden=0"), std::string::npos);
  EXPECT_GT(blue_in(screenshot(), box_rect()), 20);
  keep(L"minimap_shown_again.png");
  // And the switch hides it too, writing that down.
  ASSERT_EQ(ui_debug_click_at(settings_window(), at.x, at.y), 0);
  ui_debug_pump();
  EXPECT_FALSE(minimap_visible());
  EXPECT_NE(ini().find("hidden=1"), std::string::npos);
}

}  // namespace
