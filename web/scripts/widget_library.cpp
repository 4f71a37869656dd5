#include "web/scripts/widget_library.h"

const char* const kWidgetLibraryText = R"JS(var WIDGET = [];
function AddWidget(id, enabled, active, labels, value_texts, zoomable, editable) {
  WIDGET[id] = {type: WIDGETTYPE.OMITTED, id: id, enabled: enabled, active: active,
                text: {label: [labels], value: [value_texts]}, zoomable: zoomable, editable: editable,
                forced: true, show: true, dirty: 0};
  return WIDGET[id];
}
function AddSlider(id, enabled, active, labels, value_texts, editable, value_numonly_text, position,
                   preset_default_position, steps, steps_normal, steps_normal_drag, steps_fast) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, editable);
  w.type = WIDGETTYPE.SLIDER; w.value = position; w.text.value_number = value_numonly_text;
  w.preset_default_value = preset_default_position; w.steps = steps; w.link_nof_bands_to = -2;
  w.dirty_t = 0; w.dirty_text = ""; w.current_slider_pos = 0; w.number_slider_pos = 0;
  w.steps_normal = steps_normal; w.steps_normal_drag = steps_normal_drag; w.steps_fast = steps_fast;
}
function AddBool(id, enabled, active, labels, value_texts, editable, value, switch_type, show_inverted) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, editable);
  w.type = switch_type == 2 ? WIDGETTYPE.BOOL_STATUS : switch_type == 1 ? WIDGETTYPE.BOOL_SWITCH : WIDGETTYPE.BOOL_CHECK;
  w.value = value; w.show_inverted = show_inverted;
}
function AddEnum(id, enabled, active, labels, value_texts, index, type_action2) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, true);
  w.type = type_action2 ? WIDGETTYPE.ENUMACTION2 : WIDGETTYPE.ENUM; w.value = index; w.options = [];
}
function AddEnumPreset(id, enabled, active, labels, value_texts, nPresets, activeConfig) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, true);
  w.type = WIDGETTYPE.ENUMACTION2A; w.value = nPresets; w.options = []; w.dirty_preset = false;
  w.dirty_preset_data = []; w.loaded = 0; w.saved = 0; w.deleted = 0; w.load_error = 0; w.save_error = 0;
  w.delete_error = 0; w.activeConfig = activeConfig;
}
function AddButton(id, enabled, active, labels, value_texts) {
  AddWidget(id, enabled, active, labels, value_texts, false, false).type = WIDGETTYPE.BUTTON;
}
function AddHeader(id, enabled, active, labels, value_texts) {
  AddWidget(id, enabled, active, labels, value_texts, false, false).type = WIDGETTYPE.HEADER;
}
function AddString(id, enabled, active, labels, editable, is_password, hash_with, text, max_len) {
  var w = AddWidget(id, enabled, active, labels, [text, text, text], false, editable);
  w.type = WIDGETTYPE.STRING; w.is_password = is_password; w.hash_with = hash_with;
  if (hash_with > 0) {
    if (WIDGET[hash_with] === undefined) {
      console.error("Error: Widget " + hash_with + " must be created before widget " + id + ", hasing passwords is blocked.");
    } else if (WIDGET[hash_with].needed_for_hash === undefined) {
      WIDGET[hash_with].needed_for_hash = [id];
    } else {
      WIDGET[hash_with].needed_for_hash.push(id);
    }
  }
  w.value = text; w.max_len = max_len;
}
function AddDisplayText(id, enabled, active, labels, value_texts, editable, is_password, text, max_len) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, editable);
  w.type = WIDGETTYPE.STRING; w.is_password = is_password; w.value = text; w.max_len = max_len;
}
function AddHex(id, enabled, active, labels, value_texts, editable, value, digits) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, editable);
  w.type = WIDGETTYPE.HEX; w.value = value; w.max_len = digits;
}
function AddDec(id, enabled, active, labels, value_texts, editable, value, digits) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, editable);
  w.type = WIDGETTYPE.DEC; w.value = value; w.max_len = digits;
}
function SetScale(w, scaleType, range, start, primary_step, secondary_step) {
  w.scaleType = scaleType; w.range = range; w.start = start; w.primary_step = primary_step;
  w.secondary_step = secondary_step;
}
function AddDisplayOne(id, enabled, active, labels, value_texts, color, scaleType, range, start, primary_step,
                       secondary_step) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, false);
  w.type = WIDGETTYPE.DISPLAYONE; w.color = color;
  w.value = {main: -2, extra: -2, overlay: -2, median: -2, color_scheme: -2, error: ""};
  w.align_right = 0; SetScale(w, scaleType, range, start, primary_step, secondary_step); w.origin = 0;
}
function AddDisplayTwo(id, enabled, active, labels, value_texts, color, scaleType, range, start, primary_step,
                       secondary_step) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, false);
  var r = function () { return {main: -2, extra: -2, overlay: -2, median: -2, color_scheme: -2, gate: -2}; };
  w.type = WIDGETTYPE.DISPLAYTWO; w.color = color; w.value = [r(), r()]; w.value_average = r();
  w.align_right = 0; SetScale(w, scaleType, range, start, primary_step, secondary_step); w.origin = 0;
}
function AddDisplayDbs(id, enabled, active, range, start, primary_step, secondary_step) {
  WIDGET[id] = {id: id, enabled: enabled, active: active, type: WIDGETTYPE.DISPLAYDBS};
  SetScale(WIDGET[id], SCALETYPE.Decibel, range, start, primary_step, secondary_step);
}
function AddLink(id, enabled, active, labels, value_texts, url, is_upload) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, false);
  w.type = WIDGETTYPE.LINK; w.url = url; w.is_upload = is_upload;
}
function AddListManager(id, enabled, active, labels, value_texts, value, min, max) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, true);
  w.type = WIDGETTYPE.LISTMANAGER; w.value = value; w.min = min; w.max = max;
}
function AddGraph(type, zoomable, editable, id, enabled, active, labels, value_texts, max_width) {
  var w = AddWidget(id, enabled, active, labels, value_texts, zoomable, editable);
  w.type = type; w.background = "#808080"; w.canvas_max_width = max_width;
  return w;
}
function AddWave(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.WAVE, true, true, id, enabled, active, labels, value_texts, max_width).display_seconds = 0;
}
function AddDcWave(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.WAVE, false, false, id, enabled, active, labels, value_texts, max_width).display_seconds = 0;
}
function AddMpx(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.MPX, false, false, id, enabled, active, labels, value_texts, max_width);
}
function AddSpectrum(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.SPECTRUM, false, false, id, enabled, active, labels, value_texts, max_width);
}
function AddRf(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.RF, false, false, id, enabled, active, labels, value_texts, max_width);
}
function AddMbBands(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.MBBANDS, false, false, id, enabled, active, labels, value_texts, max_width);
}
function AddQLxReceiver(id, enabled, active, labels, value_texts, max_width) {
  AddGraph(WIDGETTYPE.QUILLEXRECEIVER, false, false, id, enabled, active, labels, value_texts, max_width);
}
function AddPEQ(id, enabled, active, labels, value_texts, max_width, is_percentage) {
  var w = AddGraph(WIDGETTYPE.PEQ, false, true, id, enabled, active, labels, value_texts, max_width);
  w.needs_update = true; w.is_percentage = is_percentage;
}
function AddKoekError(id, enabled, active, labels, value_texts, max_errors) {
  var w = AddWidget(id, enabled, active, labels, value_texts, false, true);
  w.type = WIDGETTYPE.VARNOKKOEKERROR; w.errors = [];
  for (var i = 0; i < max_errors; i++) w.errors[i] = {text: "", id: -1, count: 0, dirty: 0};
}
{
var T=true;
var F=false;
)JS";
