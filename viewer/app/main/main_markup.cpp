/*
 * Holds the main window's markup text, and one heap-allocated UiMarkup facade that the first call
 * to main_markup creates.
 */
#include "viewer/app/main/main_markup.h"

#include "toolkit/markup/ui_markup.h"

// The root VBox stacks the title bar, the image panel and the toolbar. Inside image_stack, the
// image view, the hint panel, the minimap and the arrow row share one panel. The arrow row is
// hitTransparent, so clicks pass through it. find_widget_handle resolves widgets by their ids, so
// renaming an id here loses that widget's handle. Texts beginning with @ are language keys, and
// icon buttons start with an empty svg. The image view and the toolbar begin hidden, which leaves
// the hint and its open button showing. zoomMin and zoomMax match the 0.05 and 64 that least_zoom
// and most_zoom describe.
const char kMainWindowMarkup[] = R"(<ui version="1" width="1024" height="768" resizable="true">
  <style>
    .toolbar { height: 36; padding: 8,2,8,2; gap: 4; align: center; }
    .zoom-lbl { width: 48; textAlign: right; }
    .index-lbl { width: 90; textAlign: right; }
    .hint-text { fontSize: 14; align: center; textColor: 0.5,0.5,0.55,1; }
  </style>
  <VBox id="root" gap="0" expand="true">
    <TitleBar id="titlebar" title="Talvo View" showIcon="false"/>
    <VBox id="image_panel" expand="true" gap="0">
      <Panel id="image_stack" themedBg="2" expand="true">
        <ImageView id="image_view" expand="true" checkerboard="true" zoomMin="0.05" zoomMax="64" visible="false"/>
        <VBox id="hint_panel" expand="true" gap="12" align="center" justify="center">
          <Button id="btn_open_hint" text="@open_image" type="primary" width="200" height="44" fontSize="15" onClick="onOpen"/>
          <Label id="hint_label" text="@hint" class="hint-text"/>
        </VBox>
        <Custom id="minimap" width="192" height="148"/>
        <HBox id="nav_overlay" expand="true" align="center" justify="spaceBetween" padding="16,0,16,0" hitTransparent="true">
          <IconButton id="btn_nav_prev" svg="" ghost="true" width="48" height="48" iconPadding="12" tooltip="@tip_prev" onClick="onPrev"/>
          <IconButton id="btn_nav_next" svg="" ghost="true" width="48" height="48" iconPadding="12" tooltip="@tip_next" onClick="onNext"/>
        </HBox>
      </Panel>
    </VBox>
    <HBox id="toolbar" class="toolbar" visible="false">
      <HBox expand="true" gap="6" align="center" justify="start">
        <IconButton id="btn_info" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_info" onClick="onInfo"/>
        <Label id="img_meta" expand="true" text="" class="meta-lbl"/>
      </HBox>
      <HBox gap="4" align="center">
        <IconButton id="btn_open" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_open" onClick="onOpen"/>
        <IconButton id="btn_prev" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_prev" onClick="onPrev"/>
        <IconButton id="btn_next" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_next" onClick="onNext"/>
        <IconButton id="btn_zoom_out" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_zoom_out" onClick="onZoomOut"/>
        <IconButton id="btn_zoom_in" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_zoom_in" onClick="onZoomIn"/>
        <IconButton id="btn_actual_size" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_actual_size" onClick="onActualSize"/>
        <IconButton id="btn_fit" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_fit" onClick="onFit"/>
        <IconButton id="btn_rotate_ccw" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_rotate_ccw" onClick="onRotateCcw"/>
        <IconButton id="btn_rotate" svg="" ghost="true" width="32" height="32" iconPadding="6" tooltip="@tip_rotate_cw" onClick="onRotate"/>
      </HBox>
      <HBox expand="true" gap="4" align="center" justify="end">
        <Label id="zoom_label" text="" class="zoom-lbl"/>
        <Label id="file_index" text="" class="index-lbl"/>
      </HBox>
    </HBox>
  </VBox>
</ui>
)";

// Because the pointer is a function-local static, the first call constructs the facade once,
// thread-safely under C++11 rules. Every later call returns that same object.
ui::UiMarkup& main_markup() {
  // Never destroyed: the window's tree and the named handles refer to it until the process ends.
  static ui::UiMarkup* markup = new ui::UiMarkup();
  return *markup;
}
