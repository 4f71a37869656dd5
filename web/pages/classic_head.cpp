// The head of every classic settings page: the style block sized by the box width, the widget
// functions the page's box lines call, the widgets' mouse and touch behaviour with the
// update_old_* functions the classic client script calls, and the script includes.
#include <cstdio>
#include <string>

#include "web/pages/classic_pages.h"

namespace {

// Appends one formatted line with a single number. The text passes through snprintf, so a percent
// sign meant for the CSS has to be doubled here, while text appended directly to out keeps it
// single. A line of more than 511 characters would be cut, not overflow.
void add(std::string& out, const char* format, int a) {
    char line[512];
    std::snprintf(line, sizeof line, format, a);
    out += line;
}
// The same for two numbers, which must stand in the order the format uses them, such as a column
// count and then its pixel width.
void add2(std::string& out, const char* format, int a, int b) {
    char line[512];
    std::snprintf(line, sizeof line, format, a, b);
    out += line;
}

// A text as a double-quoted script string: every character that could end the string or the
// script element as a \xHH escape.
void add_script_string(std::string& out, const std::string& text) {
    out += '"';
    // Read as unsigned char: with a signed char, bytes from 0x80 up would be negative, pass the
    // test for control characters and be escaped. As it is, UTF-8 text goes through unchanged.
    for (unsigned char ch : text) {
        if (ch < 0x20 || ch == '"' || ch == '\'' || ch == '\\' || ch == '<' || ch == '>' || ch == '&') {
            char esc[8];
            // A newline becomes \x0A and "<" becomes \x3C, so a "</script>" inside the text cannot
            // close the element. The escape takes four characters and the terminator.
            std::snprintf(esc, sizeof esc, "\\x%02X", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
}

// The title is appended as it stands, so it has to be a complete HTML comment with its own line
// end.
void comment_frame(std::string& out, const char* title) {
    out += "<!-- -------------------------------------------------------- -->\n";
    out += "<!--                                                          -->\n";
    out += title;
    out += "<!--                                                          -->\n";
    out += "<!-- -------------------------------------------------------- -->\n";
}

// Reads boxHeight and boxMargin, so both must be set before the call, and may write boxWidth. The
// class names below are a contract with the markup the widget functions build and with the names
// the update_old_* functions assign; renaming one means changing both places.
void write_style_sheet(std::string& out, ClassicPageState& state) {
    // The default is stored in the state and not just used locally, because the script's BoxIn
    // function gets its width from the same field later in the head.
    if (state.boxWidth <= 0) state.boxWidth = 224;
    const int W = state.boxWidth;
    comment_frame(out, "<!--        CSS definitions - override to make new skin       -->\n");
    out += "<style type=\"text/css\">\n";
    out += "    body { font-family: Arial,Helvetica,sans-serif; }\n";
    out += "    table { border: 0; table-layout: fixed; }\n";
    out += "    td { padding: 0px; text-align: left; }\n";
    out += "    th { padding: 0px; text-align: left; font-size: 15px; }\n";
    out += "    tr { vertical-align: top; }\n";
    out += "    td.test { background-color: #E0E0E0; }\n";
    // update_old_slider and update_old_checkbox switch the outer element between this class and
    // the disabled one, so a box turns grey or white again without a page reload.
    add(out,
        "    div.enabled { position: relative; width: 100%%; height: 100%%; color: #FFFFFF; text-overflow: ellipsis; "
        "white-space: nowrap; font-size: %2dpx; }\n",
        11);
    add(out,
        "    div.disabled { position: relative; width: 100%%; height: 100%%; color: #808080; text-overflow: ellipsis; "
        "white-space: nowrap; font-size: %2dpx; }\n",
        11);
    // Enum and string fields carry these state names next to their own class, for example
    // "content-enum-gui disabled", so the background follows the state while the layout rule stays
    // in force.
    out += "    select.enabled { background-color: #FFFFFF; }\n";
    out += "    input.enabled { background-color: #FFFFFF; }\n";
    out += "    select.disabled { background-color: #8090A0; }\n";
    out += "    input.disabled { background-color: #8090A0; }\n";
    out += "    div.newline { position: relative; clear: left; }\n";
    out += "    div.br-jumptonewline-emptyspace { position: relative; clear: left; height: 8px; }\n";
    out += "    div.br-jumptonewline { position: relative; clear: left; }\n";
    // No width is given for zero columns, so such a block is as wide as its content.
    out += "    div.column-0-cols { float: left; }\n";
    // With the default box width of 224, one column is 228 pixels, two are 452 and eight are 1796.
    // The padding of the number adds spaces before it, which CSS ignores.
    for (int n = 1; n <= 8; ++n) add2(out, "    div.column-%d-cols { width: %4dpx; float: left; }\n", n, n * W + 4);
    out += "    div.column-horizontal-separator { float: left; width: 5px; }\n";
    // Uses the same width formula as the columns, so an open container with n columns is exactly
    // as wide as a plain block of n columns.
    for (int n = 1; n <= 8; ++n)
        add2(out,
             "    div.hr-container-open-%d-cols { position: relative; float: left; width: %4dpx; background-image: "
             "url(/image/web__bg_container.png); }\n",
             n, n * W + 4);
    // A closed container starts hidden, and of its two position values the later one, absolute,
    // wins, so it takes no room in the flow. clck_openclose swaps visibility and position between
    // the open and closed elements; changing visibility alone would leave a gap where the hidden
    // one stood.
    out += "    div.hr-container-closed { position: relative; float: left; position: absolute; visibility: hidden; }\n";
    out += "    div.hr-top { position: relative; clear: left; height: 20px; z-index: 1; }\n";
    out += "    div.hr-heading { position: absolute; width: 100%; height: 19px; top: 2px; text-align: center; font-size: "
           "11px; font-weight: 2000; color: #000000; background-image: url(/image/web__bg_containerHeader.png); }\n";
    out += "    div.hr-separatorcontainer { position: relative; clear: left; background-image: "
           "url(/image/web__bg_container.png); }\n";
    out += "    div.hr-separatortop { position: relative; clear: left; height: 0px; }\n";
    // As wide as one box column, whatever number of columns the container around it has.
    add(out,
        "    div.hr-separatorheading { position: relative; top: 0px; width: %3dpx; height: 13px; text-align: left; "
        "font-size: 11px; font-weight: 500; color: #FFFFFF; z-index: 1; }\n",
        W);
    out += "    div.hr-empty-space-below { position: relative; width: 100%; height: 10px; float: left; }\n";
    out += "    div.filter-subcontainer { position: absolute; width: 100%; height: 100%; z-index: 0; left: -2px; top: "
           "5px; }\n";
    out += "    div.filter-container { position: relative; float: left; background-image: url(/image/web__bg_small.png); "
           "padding-left: 3px; width: 100%; }\n";
    out += "    div.filter-content { position: relative; float: left; top: 3px; }\n";
    // With the defaults this gives 222 by 80 pixels. BoxIn is given the same two numbers as its
    // 100 percent size, so a change to the margin or height reaches the style and the script
    // together.
    add2(out, "    div.box { position: relative; left: 5px; top: 0px; width: %3dpx; height: %3dpx; float: left; }\n",
         W - state.boxMargin, state.boxHeight);
    out += "    div.box-background { position: absolute; top: 0px; width: 100%; height: 100%; }\n";
    out += "    img.box-background-image { width: 100%; height: 100%; z-index: -10; }\n";
    // BoxIn picks one of the four text classes by its textalign argument: -1 gives the
    // left-aligned one, 2 the checkbox one, 3 the button one and other values this centred one. At
    // -2 the text keeps this class but is hidden.
    add(out,
        "    div.box-text { position: absolute; left: 5%%; top: %3dpx; width: 90%%; overflow: hidden; text-align: "
        "center; }\n",
        3);
    add(out,
        "    div.box-text-left { position: absolute; left: 5%%; top: %3dpx; width: 90%%; overflow: hidden; text-align: "
        "left; }\n",
        0);
    // The label stops at 78 percent to leave the right end of the box free, where the switch
    // picture has its 31 pixel wide part. Its z-index puts it above the switch pictures, so it
    // would swallow clicks meant for them; BoxIn therefore gives the label the same click handler.
    add(out,
        "    div.box-text-checkbox { position: absolute; left: 5%%; top: %3dpx; width: 78%%; overflow: hidden; "
        "text-align: center; z-index: 30; }\n",
        11);
    // A button's right end is drawn just 4 pixels wide, so its label may span 90 percent. It also
    // lies above the pictures and needs its own click handler.
    add(out,
        "    div.box-text-button { position: absolute; left: 5%%; top: %3dpx; width: 90%%; overflow: hidden; "
        "text-align: center; z-index: 30; }\n",
        11);
    out += "    div.content { position: absolute; top: 0px; width: 100%; height: 100%; }\n";
    out += "    div.content-checkbox { }\n";
    out += "    img.content-checkbox-gui { z-index: -20; }\n";
    out += "    img.content-button-gui { z-index: -20; }\n";
    add(out, "    div.content-slider { position: absolute; left: 0px; top: %3dpx; width: 100%%; height: 100%%; }\n", 3);
    out += "    div.content-slider-gui { position: absolute; left: 5%; top: 0px; width: 90%; }\n";
    // The slider is a stack: background at 2, bar at 3, the two texts at 4 and the capture image
    // at 5. The capture image has to stay on top, because the mouse handlers hang on it and
    // measure the pointer offset against it; a text above it would block the drag.
    out += "    img.content-slider-gui-back { position: absolute; top: 2px; width: 100%; height: 28px; z-index: 2; }\n";
    // No width here: WidgetSlider sets the first one inline as a percentage, and slider_place and
    // update_old_slider change it afterwards.
    out += "    img.content-slider-gui-bar { position: absolute; top: 2px; height: 28px; z-index: 3; }\n";
    add(out,
        "    div.content-slider-value-text { position: absolute; left: 3px; top: %3dpx; width: 93%%; z-index: 4; "
        "overflow: hidden; text-align: right; }\n",
        18);
    // Title and value share the slider's area. This one sits at 6 pixels and is aligned left, the
    // value at 18 pixels and aligned right, so long texts overlap less.
    add(out,
        "    div.content-slider-title-text { position: absolute; right: 2px; top: %3dpx; width: 93%%; z-index: 4; "
        "overflow: hidden; text-align: left; }\n",
        6);
    out += "    img.content-slider-capture { position: absolute; top: 4px; width: 100%; height: 30px; z-index: 5; }\n";
    add(out, "    div.content-enum { position: absolute; left: 0px; top: %3dpx; width: 100%%; text-align: center; }\n", 13);
    out += " select.content-enum-gui { width: 90%; }\n";
    // The three kinds of text field share one layout. The names must match the content-string,
    // content-hex and content-dec classes that WidgetString, WidgetHex and WidgetDec write. The
    // add helpers take numbers only, hence the separate snprintf with the kind used twice.
    for (const char* kind : {"string", "hex", "dec"}) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "    div.content-%s { position: absolute; left: 0px; top: %3dpx; width: 100%%; text-align: center; "
                      "}\n  input.content-%s-gui { width: 90%%; }\n",
                      kind, 12, kind);
        out += line;
    }
    out += "</style>\n\n\n\n\n";
}

// Picture addresses shared by the later script blocks, so this part has to be written before them.
// The raw strings here are appended without formatting, which is why their percent signs are
// single. The script is split after this block because the start of BoxIn contains numbers
// computed on the server.
constexpr const char* kWidgetFunctions = R"JS(    var img_empty = "/image/web__s.gif";
    var img_base_url = "/image/";
    var img_sliderbar = img_base_url + "web__sliderbar.png";
    var img_sliderback = img_base_url + "web__sliderback.png";
    var img_sliderbar_disabled = img_base_url + "web__sliderbar-disabled.png";
    var img_sliderback_disabled = img_base_url + "web__sliderback-disabled.png";
    var img_closed = img_base_url + "web__widget_closed.png";
    var img_opened = img_base_url + "web__widget_opened.png";
)JS";

// Starts in the middle of BoxIn, right after w and h are declared, and closes that function, so it
// is valid only behind the lines write_page_head puts before it. BoxIn leaves three div elements
// open (box, external and content) and BoxOut closes exactly three, so a page has to emit BoxIn, a
// widget and BoxOut in that order. The functions return markup and also store start values in v,
// v_step and v_invert. Hex, decimal and enum inputs use the "slider_" id prefix like the real
// slider, so that clck_slider can read them all.
constexpr const char* kWidgetFunctionsAfterSizes = R"JS(      var cls = "box-text", click = "";
      if (textalign == -1) cls = "box-text-left";
      else if (textalign == 2) { cls = "box-text-checkbox"; click = ' onclick="checkbox_click(event, ' + id + ');"'; }
      else if (textalign == 3) { cls = "box-text-button"; click = ' onclick="button_click(event, ' + id + ');"'; }
      var hide = (half_height || textalign == -2) ? ' style="visibility: hidden;"' : "";
      return '<div class="box' + (half_height ? '-half' : '') + '" width=' + w + ' style="width:' + w + '; height:' + h + ';">' +
        '<div id="external_' + id + '" class="' + enabled + '">' +
        '<div class="box-background"><img id="bg_' + id + '" src="' + img_base_url + 'web__widget_' + style + '.png" class="box-background-image"></div>' +
        '<div class="' + cls + '"' + click + hide + '>' + text + '</div>' +
        '<div class="content" id="content_' + id + '"' + (half_height ? ' style="top:-20px;"' : '') + '>';
    }
    function BoxOut() { return '</div></div></div>'; }
    function Html5(id) {
      return '<canvas id="' + id + '" style="left:10%; top:5%; width:90%; height:90%;"></canvas>';
    }
    function switch_table(id, handler, cls, left, middle, right, rightWidth) {
      var a = ' onclick="' + handler + '(event, ' + id + ');" class="' + cls + '"';
      return '<table cellpadding=0 cellspacing=0 border=0 width=100%><tr>' +
        '<td width=8><img src="' + img_empty + '" width=8 height=1></td>' +
        '<td width=4><img id="button_' + id + '_L" src="' + left + '" width=4 height=40' + a + '></td>' +
        '<td width=100%><img id="button_' + id + '_M" src="' + middle + '" width=100% height=40' + a + '></td>' +
        '<td width=31><img id="button_' + id + '_R" src="' + right + '" width=' + rightWidth + ' height=40' + a + '></td>' +
        '<td width=8><img src="' + img_empty + '" width=8 height=1></td></tr></table>';
    }
    function WidgetBool(id, value, style, text, show_inverted) {
      v[id] = value;
      v_invert[id] = show_inverted;
      var base = "/image/web__widget_" + style;
      return '<div class="oldstyle" id="' + id + '">' +
        switch_table(id, "checkbox_click", "content-checkbox-gui", base + "_L.png", base + "_M.png", base + "_R.png", 31) + '</div>';
    }
    function WidgetClickableButton(id) {
      v[id] = 0;
      return '<div class="oldstyle" id="' + id + '">' +
        switch_table(id, "button_click", "content-button-gui", "/image/web__button_L.png", "/image/web__button_M.png",
                     "/image/web__button_R.png", 4) + '</div>';
    }
    function WidgetOpenButton(id) {
      return '<img id="img_hropen_' + id + '" src="' + img_empty + '" onclick="clck_openclose(' + id + ');" class="content-checkbox-gui">';
    }
    function WidgetSlider(id, value, stepsize, txt, title, enabled) {
      v[id] = value;
      v_step[id] = stepsize;
      return '<div class="oldstyle" id="' + id + '"><div class="content-slider"><div class="content-slider-gui">' +
        '<img id="sliderbar_' + id + '" src="' + (enabled ? img_sliderbar : img_sliderbar_disabled) + '" style="width:' + (value * 100) + '%;" class="content-slider-gui-bar">' +
        '<img id="sliderback_' + id + '" src="' + (enabled ? img_sliderback : img_sliderback_disabled) + '" class="content-slider-gui-back">' +
        '<img id="slider_' + id + '" src="' + img_empty + '" class="content-slider-capture"' +
        ' onmousedown="mouse_down_old(event, ' + id + '); return false;"' +
        ' onmousemove="slider_drag(event, ' + id + '); return false;"' +
        ' ontouchstart="block_slide=true;" ontouchend="block_slide=false;"' +
        ' ontouchmove="touch_move_old(event, ' + id + '); return false;"' +
        ' onclick="slider_click(event, ' + id + ');"></div>' +
        '<div id="text_value_' + id + '" class="content-slider-value-text">' + txt + '</div>' +
        '<div id="text_title_' + id + '" class="content-slider-title-text">' + title + '</div></div></div>';
    }
    function WidgetString(id, value) {
      return '<div class="oldstyle" id="' + id + '"><div class="content-string"><input type="text" class="content-string-gui" id="string_' + id + '" onchange="clck_string(' + id + ')" value="' + value + '"></div></div>';
    }
    function WidgetHex(id, value, digits) {
      return '<div class="oldstyle" id="' + id + '"><div class="content-hex"><input type="text" class="content-hex-gui" id="slider_' + id + '" onchange="clck_slider(' + id + ')" value="' + value + '" maxlength="' + digits + '"></div></div>';
    }
    function WidgetDec(id, value, digits) {
      return '<div class="oldstyle" id="' + id + '"><div class="content-dec"><input type="text" class="content-dec-gui" id="slider_' + id + '" onchange="clck_slider(' + id + ')" value="' + value + '" maxlength="' + digits + '"></div></div>';
    }
    function WidgetEnum(id, options) {
      return '<div class="oldstyle" id="' + id + '"><div class="content-enum"><select class="content-enum-gui" id="slider_' + id + '" onchange="clck_slider(' + id + ')">' + options + '</select></div></div>';
    }
)JS";

// Holds the widget state: v maps an id to its current value, which for a slider is a fraction from
// 0 to 1. Input changes v, redraws and reports through clck, which does nothing until a global
// on_receive exists. The update_old_* functions go the other way, changing v and the pictures
// without reporting, so an update from outside is not echoed back. A slider position is stretched
// by 1 / 0.9 around the middle and clamped: on a 200 pixel slider, offset 100 gives 0.5, while 190
// gives (190 - 100) / 0.9 + 100 = 200, which is 1.
constexpr const char* kBehaviour = R"JS(    var down_left = 0, down_right = 0, down_left_id = 0, down_right_id = 0;
    var down_right_motion = 0, down_right_tickdelay = 0, down_right_tickcount = 0, block_slide = 0;
    var v = [], v_invert = [], v_step = [];
    var url_cat = "";
    var url_request_waiting = false;
    function el(id) { return document.getElementById(id); }
    function update_old_slider(id, enabled, txt, relative) {
      var bar = el("sliderbar_" + id), back = el("sliderback_" + id);
      if (!bar) { console.log("Unsupported ID " + id); return; }
      var t = el("text_value_" + id);
      if (t) t.textContent = txt;
      var ext = el("external_" + id);
      if (ext) ext.className = enabled == 1 ? "enabled" : "disabled";
      bar.src = enabled != 0 ? img_sliderbar : img_sliderbar_disabled;
      if (back) back.src = enabled != 0 ? img_sliderback : img_sliderback_disabled;
      v[id] = relative;
      bar.style.width = (v[id] * 100) + "%";
    }
    function update_old_checkbox(id, enabled, relative) {
      var name = img_base_url + "web__widget_" + (((relative == 0) != (v_invert[id] ? true : false)) ? "off" : "on") +
                 (enabled == 0 ? "-disabled" : "");
      var ext = el("external_" + id);
      if (ext) ext.className = enabled != 0 ? "enabled" : "disabled";
      var parts = ["_L", "_M", "_R"];
      for (var i = 0; i < 3; i++) { var b = el("button_" + id + parts[i]); if (b) b.src = name + parts[i] + ".png"; }
      v[id] = relative;
    }
    function update_old_button(id, enabled) {
      var name = img_base_url + "web__button" + (enabled == 0 ? "-disabled" : "");
      var b = el("button_" + id);
      if (b) b.className = enabled != 0 ? "enabled" : "disabled";
      var parts = ["_L", "_M", "_R"];
      for (var i = 0; i < 3; i++) { var p = el("button_" + id + parts[i]); if (p) p.src = name + parts[i] + ".png"; }
    }
    function update_old_enum(id, enabled, relative, reload, bruteforce_reload) {
      var c = el("content_" + id), s = el("slider_" + id);
      var cls = enabled != 0 ? "enabled" : "disabled";
      if (c) c.className = "content " + cls;
      if (!s) return;
      var had = s.value !== "" && s.value != relative;
      s.className = "content-enum-gui " + cls;
      s.value = relative;
      v[id] = relative;
      if (reload && (bruteforce_reload || had)) window.location.reload();
    }
    function update_old_string(id, enabled, text) {
      var s = el("string_" + id);
      if (!s) return;
      if (document.activeElement !== s) s.value = text;
      s.className = "content-string-gui " + (enabled != 0 ? "enabled" : "disabled");
    }
    function clck_openclose(id) {
      var open = el("hr-open-" + id), closed = el("hr-closed-" + id), img = el("img_hropen_" + id);
      if (!open) return;
      var was_open = open.style.visibility != "hidden";
      open.style.visibility = was_open ? "hidden" : "visible";
      open.style.position = was_open ? "absolute" : "relative";
      if (closed) {
        closed.style.visibility = was_open ? "visible" : "hidden";
        closed.style.position = was_open ? "relative" : "absolute";
      }
      if (img) img.src = was_open ? img_closed : img_opened;
    }
    function clck(id, val) { if (typeof on_receive == "function") on_receive({ id: id, value: val }); }
    function clck_slider(id) { clck(id, escape(el("slider_" + id).value)); }
    function clck_string(id) { clck(id, el("string_" + id).value); }
    function clck_slider2(id) { clck(id, escape(v[id])); }
    function slider_place(id) {
      var bar = el("sliderbar_" + id);
      if (bar) bar.style.width = (v[id] * 100) + "%";
      clck_slider2(id);
    }
    function slider_place_all() { for (var id in v_step) { var bar = el("sliderbar_" + id); if (bar) bar.style.width = (v[id] * 100) + "%"; } }
    function safebutton(e) {
      if (e.which !== undefined) return e.which == 1 ? 0 : e.which == 3 ? 2 : -1;
      if (e.button !== undefined) return e.button == 1 ? 0 : e.button;
      return 0;
    }
    function checkbox_click(e, id) {
      if (safebutton(e) != 0) return;
      v[id] = v[id] ? 0 : 1;
      clck(id, v[id]);
    }
    function button_click(e, id) { if (safebutton(e) == 0) clck(id, 0); }
    function slider_drag_internal(x, id) {
      var max = el("slider_" + id).offsetWidth;
      if (max <= 0) return;
      x = (x - max / 2) / 0.9 + max / 2;
      if (x < 0) x = 0;
      if (x > max) x = max;
      v[id] = x / max;
      slider_place(id);
    }
    function slider_click(e, id) {
      var b = safebutton(e);
      if (b == 0) slider_drag_internal(e.offsetX, id);
      else if (b == 2) { down_right = 1; down_right_id = id; slider_move_tick(e, id); down_right = 0; }
    }
    function slider_drag(e, id) {
      if (down_left && down_left_id == id) slider_drag_internal(e.offsetX, id);
    }
    function slider_move_tick_internal() {
      var id = down_right_id;
      var x = v[id] + down_right_motion * v_step[id];
      v[id] = x < 0 ? 0 : x > 1 ? 1 : x;
      slider_place(id);
    }
    function slider_move_tick(e, id) {
      if (!down_right || down_right_id != id) return;
      var max = el("slider_" + id).offsetWidth;
      if (max <= 0) return;
      var pos = ((e.offsetX - max / 2) / 0.9 + max / 2) / max;
      down_right_motion = pos < 0.4 ? -1 : pos > 0.6 ? 1 : 0;
      down_right_id = id;
      down_right_tickdelay = 24;
      down_right_tickcount = 0;
      slider_move_tick_internal();
    }
    function mouse_down_old(e, id) {
      var b = safebutton(e);
      if (b == 0) { down_left = 1; down_left_id = id; slider_drag_internal(e.offsetX, id); }
      if (b == 2) { down_right = 1; down_right_id = id; slider_move_tick(e, id); }
    }
    function mouse_up_old() { down_left = 0; down_right = 0; }
    function touch_move_old(e, id) {
      e.preventDefault();
      var o = el("slider_" + id), x = 0;
      for (var n = o; n; n = n.offsetParent) x += n.offsetLeft;
      if (e.touches && e.touches.length) slider_drag_internal(e.touches[0].pageX - x, id);
    }
)JS";

}  // namespace

// Appends everything from the opening HTML tag to the opened BODY; the caller adds the page
// content and the closing tags. The order of the steps matters: sizes first, then the style sheet,
// which may settle the box width, then the scripts that use it. The state is changed on the way
// and keeps the sizes after the call.
void write_page_head(std::string& out, ClassicPageState& state, int columns, int extraPixels, SessionId session) {
    // Both are overwritten on each call, whatever the caller had stored, and must be set before
    // the style sheet reads them. The box width is the one size a caller can choose.
    state.boxHeight = 80;
    state.boxMargin = 2;
    out += "<HTML>\n<HEAD>\n<TITLE>Varnok Orlavex settings overview</TITLE>\n";
    write_style_sheet(out, state);
    comment_frame(out, "<!--    Widget generation code - override to make new skin    -->\n");
    out += "<script type=\"text/javascript\">\n";
    // Handed to the scripts as global variables; neither number affects the style sheet or the box
    // sizes.
    add2(out, "    var width_procent = %d;\n    var width_pixels = %d;\n", columns, extraPixels);
    out += kWidgetFunctions;
    // Builds a two-element array literal. The texts come from the state, so they pass through the
    // escaping helper; a quote or backslash written directly would break the script and with it
    // the widget functions in the same element.
    out += "    var password_salt = [";
    add_script_string(out, state.saltMiddle);
    out += ", ";
    add_script_string(out, state.saltTail);
    out += "];\n";
    // Opens BoxIn by hand, since its first lines need numbers from the state. The function stays
    // open until the block appended after the sizes.
    out += "    function BoxIn(id, style, text, textalign, enabled, half_height, width_prc, height_prc) {\n      var w, h;\n";
    // Must follow write_style_sheet, or an unset width would give a negative size. With the
    // defaults the script reads "w = 222 * width_prc / 100", and a height_prc of 50 turns the 80
    // pixels into 40.
    add2(out, "      w = %d * width_prc / 100;      h = %d * height_prc / 100;\n", state.boxWidth - state.boxMargin,
         state.boxHeight);
    out += kWidgetFunctionsAfterSizes;
    out += "</script>\n\n\n\n\n";
    comment_frame(out, "<!--      Remaining JavaScript code. Controls behavior.       -->\n");
    out += "<script type=\"text/javascript\">\n";
    // Goes into a second script element. It declares v, v_step and v_invert, which the widget
    // functions of the first element fill when called, so widgets can be created only after this
    // point. In the block, a right click moves a slider by one step: down left of 40 percent, up
    // right of 60 percent, and not at all between. update_old_string leaves a field alone while it
    // has the focus, so that typing is not overwritten, and update_old_enum reloads the page only
    // if asked to and if the value changed or the reload is forced.
    out += kBehaviour;
    out += "</script>\n\n";
    // Plain script elements run in the order they are listed, so jQuery is ready for the scripts
    // after it, and the functions written above exist before any of them runs.
    out += "<script src=\"/image/jquery-1.8.3.min.js\"></script>\n";
    out += "<script src=\"/image/main.js\"></script>\n";
    out += "<script src=\"/image/varnok.js\"></script>\n";
    // The session number as a query makes the address differ between sessions, so a browser does
    // not reuse a copy cached in another one. The path is relative to the page, one folder up,
    // unlike the absolute /image/ paths.
    out += "<script src=\"../old_objects.js?" + std::to_string(session) + "\"></script>\n";
    out += "</HEAD>\n";
    // The mouse release is caught on the body, so a drag also ends when the button is let go
    // outside the slider. While block_slide is set by a finger on a slider, the page must not
    // scroll with it. The context menu is suppressed because the right button steps sliders, and a
    // resize sets the bar widths again from v.
    out += "<BODY bgcolor=#102030 ontouchmove=\"if (block_slide) {event.preventDefault(); return false;}\" "
           "onmouseup=\"mouse_up_old();\" onresize=\"slider_place_all();\" oncontextmenu=\"return false;\">\n";
    out += "<img border=1 src=\"/image/web__s.gif\" width=776 height=1><BR> <!-- demand minimum width 7x54*2 + 20 -->\n";
    out += "\n";
    // Marks where the caller's own output begins; the body is still open here.
    comment_frame(out, "<!--                    Generated code                        -->\n");
}
