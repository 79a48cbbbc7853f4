/*
 * Holds the information window's layout as toolkit markup: a fixed 260 × 540 window with no
 * resizing, its own title bar without minimize, maximize or icon, and a column of 22 rows. Each
 * row pairs an 80-wide key label with a value label that takes the rest of the width. Key labels
 * and the title name their language key after "@", and every value label starts as "..." and
 * carries one of kRows' ids. Only the name row uses its own class, with padding that sets it apart
 * from the plain rows.
 */
#include "viewer/app/windows/info_window.h"

// The rows, their ids and their label keys follow kRows in info_fields.cpp in the same order, so a
// field added to one needs a matching change in the other.
const char kInfoWindowMarkup[] = R"(<ui version="1" width="260" height="540" resizable="false" title="@info_title">
  <style>
    .key { fontSize: 12; width: 80; }
    .value { fontSize: 12; expand: true; }
    .row { gap: 4; padding: 0,0,0,0; }
    .row-name { gap: 4; padding: 0,1,0,6; }
    .content { expand: true; padding: 8,4,0,4; gap: 0; }
  </style>
  <VBox gap="0" expand="true">
    <TitleBar id="titlebar" title="@info_title" showMin="false" showMax="false" showIcon="false"/>
    <VBox class="content">
      <HBox class="row-name"><Label text="@info_key_name" class="key"/><Label id="v_name" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_type" class="key"/><Label id="v_type" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_size" class="key"/><Label id="v_size" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_dims" class="key"/><Label id="v_dims" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_mtime" class="key"/><Label id="v_mtime" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_dpix" class="key"/><Label id="v_dpix" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_dpiy" class="key"/><Label id="v_dpiy" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_bpp" class="key"/><Label id="v_bpp" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_date" class="key"/><Label id="v_date" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_make" class="key"/><Label id="v_make" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_model" class="key"/><Label id="v_model" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_lens" class="key"/><Label id="v_lens" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_fnum" class="key"/><Label id="v_fnum" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_maxap" class="key"/><Label id="v_maxap" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_expo" class="key"/><Label id="v_expo" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_expcomp" class="key"/><Label id="v_expcomp" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_iso" class="key"/><Label id="v_iso" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_focal" class="key"/><Label id="v_focal" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_meter" class="key"/><Label id="v_meter" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_flash" class="key"/><Label id="v_flash" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_wb" class="key"/><Label id="v_wb" text="..." class="value"/></HBox>
      <HBox class="row"><Label text="@info_key_prog" class="key"/><Label id="v_prog" text="..." class="value"/></HBox>
    </VBox>
  </VBox>
</ui>
)";
