// The progressive canvas on a real image view: an empty image of the final size at once, strips
// shown as they arrive in any order, and a begin with no size forgetting the canvas.
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "viewer/pipeline/progressive_canvas.h"

namespace {

using pipetest::PipelineWindow;

std::vector<uint8_t> solid_strip(int width, int height, uint32_t colour) {
  std::vector<uint8_t> px(size_t(width) * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &colour, 4);
  return px;
}

class ProgressiveCanvasTest : public PipelineWindow {};

TEST_F(ProgressiveCanvasTest, StripsOutOfOrderFillTheView) {
  canvas_begin(view, window, 40, 30);
  EXPECT_EQ(ui_image_raw_width(view), 40);
  EXPECT_EQ(ui_image_raw_height(view), 30);
  EXPECT_EQ(ShownPixel(5, 5), 0u);  // zero-filled until a strip arrives
  const uint32_t colours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
  // Bottom strip first (its last rows fall off the canvas), then the top, then the middle.
  const int rows[] = {20, 0, 10};
  for (int i = 0; i < 3; ++i) {
    const auto strip = solid_strip(40, 16, colours[i]);
    canvas_blit(view, 0, rows[i], strip.data(), 40, i == 0 ? 16 : 10, 0);
    EXPECT_EQ(ShownPixel(39, rows[i]), colours[i]) << i;
  }
  EXPECT_EQ(ShownPixel(0, 29), colours[0]);
  EXPECT_EQ(ShownPixel(0, 0), colours[1]);
  EXPECT_EQ(ShownPixel(0, 15), colours[2]);
  testsupport::PumpFor(30);
  KeepScreenshot(L"canvas.png");
}

TEST_F(ProgressiveCanvasTest, BeginWithoutSizeClearsTheViewAndForgetsTheCanvas) {
  canvas_begin(view, window, 8, 8);
  canvas_begin(view, window, 8, 0);
  EXPECT_EQ(ui_image_raw_width(view), 0);
  const auto strip = solid_strip(8, 8, 0xFFFFFFFFu);
  canvas_blit(view, 0, 0, strip.data(), 8, 8, 0);
  EXPECT_EQ(ui_image_raw_width(view), 0);  // no canvas: the blit changes nothing
}

}  // namespace
