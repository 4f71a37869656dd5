#include "web/pages/classic_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_slider.h"
#include "settings/par_set.h"
#include "web/server/text_escapes.h"

namespace {

constexpr int kWidgetCallLimit = 32767;
constexpr int kOptionLimit = 8191;

void addf(std::string& out, const char* format, auto... args) {
    char line[1024];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

bool is_action_without_box(int32_t id) {
    return id == ID_ENUMACTION_RESET || id == ID_ENUMACTION_LOAD || id == ID_ENUMACTION_SAVE ||
           id == ID_ENUMACTION_ABOUT || id == ID_ENUMACTION_HELP;
}

bool is_widget_code(int32_t t) {
    return (t >= 1 && t <= 14) || (t >= 16 && t <= 19) || (t >= 21 && t <= 28) || (t >= 30 && t <= 32) || t == 45 ||
           t == 48 || t == 50 || t == 52 || t == 53;
}

bool is_canvas_code(int32_t t) {
    return t == 17 || t == 18 || t == 19 || (t >= 21 && t <= 28) || t == 31 || t == 32 || t == 45 || t == 48 || t == 50;
}

// A copy item stands for another parameter; copies carry no target in this tree, so they are
// skipped as items with an unknown target.
Param* resolve(Param* item) { return item && item->typeCode == TYPE_COPY ? nullptr : item; }

struct LabelParts {
    std::string caption;
    std::string value;
};

LabelParts split_label(Param* p, int scope) {
    LabelParts parts;
    const int32_t t = p->typeCode;
    const bool own = (t >= 2 && t <= 14) || t == 16 || t == 30 || t == 40 || t == 52 || t == 53;
    const char* label = own ? p->GetLabelText(scope, 0) : " | ";
    if (!label || !*label) {
        std::fprintf(stderr, "Missing split in entry \"%s\"\n", label ? label : "");
        return parts;
    }
    const char* bar = std::strchr(label, '|');
    if (!bar) {
        std::fprintf(stderr, "Missing split in entry \"%s\"\n", label);
        parts.caption.assign(label, strnlen(label, 31));
        return parts;
    }
    parts.caption.assign(label, std::min<size_t>(static_cast<size_t>(bar - label), 31));
    for (const char* v = bar + 1; *v && parts.value.size() < 32; ++v)
        if (*v != '|') parts.value += *v;
    return parts;
}

std::string script_text(std::string_view text) {
    std::string out;
    append_script_html(out, text);
    return out;
}

std::string enum_options(PEnum* e) {
    std::string list;
    const int count = e->OptionCount();
    const bool unknown = e->IsUnknownActive();
    const int total = count + (e->unknownAllowed ? 1 : 0);
    const int32_t value = e->GetValue(kValueCurrent);
    const int selected = unknown ? count : e->IndexOfValue(value);
    const EnumOption* options = e->Options();
    for (int i = 0; i < total; ++i) {
        const bool extra = i >= count || !options;
        const int32_t v = extra ? kEnumUnknownValue : options[i].value;
        const std::string text = extra ? e->CaptionText() : options[i].caption;
        std::string one;
        if (e->typeCode == TYPE_ENUMACTION2 && text.empty()) {
            one = "<option></option>";
        } else {
            addf(one, "<option value=\"%d\"%s>", v, i == selected ? " selected" : "");
            append_script_html(one, text);
            one += "</option>";
        }
        if (one.size() > kOptionLimit) one.resize(kOptionLimit);
        list += one;
    }
    return list;
}

std::string widget_call(Param* p, const LabelParts& label, std::string& style, int& align) {
    const int32_t t = p->typeCode;
    const int32_t id = p->id;
    const std::string caption = script_text(label.caption);
    const std::string valueText = script_text(label.value);
    std::string call;
    style = "panel2";
    align = 0;
    if (t == TYPE_EMPTY) {
        call = "''";
    } else if (t == TYPE_BOOL) {
        auto* b = static_cast<PBool*>(p);
        const int value = b->GetValue(kValueCurrent) ? 1 : 0;
        const int inverted = b->inverted.load() ? 1 : 0;
        style = value == inverted ? "off" : "on";
        if (!p->enabled.load()) style += "-disabled";
        align = 2;
        addf(call, "WidgetBool(%d, %d, '%s', \"%s\", %d)", id, 1 - value, style.c_str(), caption.c_str(), inverted);
    } else if (t >= TYPE_FLOAT && t <= TYPE_INT) {
        auto* s = dynamic_cast<ParamSlider*>(p);
        const float steps = s ? s->GetNumberSliderPos() : 0.0f;
        const float position = s ? s->GetSliderPos(kValueCurrent) : p->GetSliderPosition();
        align = -2;
        addf(call, "WidgetSlider(%d, %f, %f, '", id, static_cast<double>(position),
             steps > 0 ? 1.0 / static_cast<double>(steps) : 0.0);
        call += valueText + "', '" + caption + "', ";
        addf(call, "%d)", p->enabled.load() ? 1 : 0);
    } else if (t == TYPE_HEX) {
        auto* h = static_cast<PHex*>(p);
        addf(call, "WidgetHex(%d, '%04llX', %d)", id, static_cast<unsigned long long>(h->GetValue(kValueCurrent)),
             h->digits);
    } else if (t == TYPE_DEC) {
        auto* d = static_cast<PDec*>(p);
        addf(call, "WidgetDec(%d, '%lld', %d)", id, static_cast<long long>(d->GetValue(kValueCurrent)), d->digits);
    } else if (t == TYPE_ENUM || t == TYPE_ENUMACTION || t == TYPE_ENUMACTION2) {
        align = -1;
        addf(call, "WidgetEnum(%d, '", id);
        if (auto* e = dynamic_cast<PEnum*>(p)) call += enum_options(e);
        call += "')";
    } else if (t == TYPE_STRING) {
        align = -1;
        auto* s = dynamic_cast<PString*>(p);
        addf(call, "WidgetString(%d, '", id);
        if (s && !s->password.load()) call += script_text(s->GetText(0));
        call += "')";
    } else if (is_canvas_code(t)) {
        addf(call, "Html5(%d)", id);
    } else if (t == TYPE_BUTTON) {
        align = 3;
        addf(call, "WidgetClickableButton(%d)", id);
    } else if (t == TYPE_HR) {
        style = "closed";
        addf(call, "WidgetOpenButton(%d, 0)", id);
    } else {
        style = "empty";
        call = "'" + valueText;
        addf(call, " Unknown type %d'", t);
    }
    if (call.size() > kWidgetCallLimit) call.resize(kWidgetCallLimit);
    return call;
}

// Where a link of the button row leads, as an absolute path with the page's session: the
// scope's settings download ("download/preset/<scope>/<name>"), the scope's preset chooser
// for an upload link ("upload/preset/<scope>/"), any other target from the server's root.
std::string link_target(const PLink* link, SessionId session) {
    const std::string& url = link->GetUrl();
    std::string_view rest(url);
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    char head[64];
    if (rest.starts_with("download/preset/")) {
        std::snprintf(head, sizeof head, "/download/preset%lld/", session);
        return head + std::string(rest.substr(16));
    }
    if (rest.starts_with("upload/preset/")) {
        std::string_view scope = rest.substr(14);
        if (const size_t slash = scope.find('/'); slash != std::string_view::npos) scope = scope.substr(0, slash);
        std::snprintf(head, sizeof head, "?%lld", session);
        return "/presets/" + std::string(scope) + head;
    }
    return "/" + std::string(rest);
}

void write_link(std::string& out, ClassicPageContext& c, PLink* link, const LabelParts& label) {
    const std::string target = link_target(link, c.session);
    if (link->GetKind()) {
        // The scope's presets, stored and built in, to choose one from (the chooser also takes
        // a preset file), in the main frame.
        out += "<div style=\"float: left;\" ><a href=\"";
        append_html_text(out, target);
        out += "\" target=\"right\" style=\"display: inline-block; margin: 2px 3px; padding: 3px 10px; font-size: 12px; "
               "color: #000000; background: #E0E4E8; border: 1px solid #8090A0; border-radius: 3px; "
               "text-decoration: none;\">";
        append_html_text(out, label.caption);
        out += "</a></div>";
        return;
    }
    out += "<div style=\"float: left;\" >&nbsp;<a href=\"";
    append_html_text(out, target);
    out += "\" download style=\"display: inline-block; margin: 5px 3px; text-decoration: none;\"><font size=2 color=#FFFFFF>";
    append_html_text(out, label.caption);
    out += "</font></a></div>";
}

void close_heading(std::string& out, ClassicPageState& s) {
    s.boxPercentLimit = 0;
    if (!s.headingOpen) return;
    // The space below a block stays inside it, so that the next block can stand beside it.
    out += "<div class=\"hr-empty-space-below\"></div></div>\n";
    s.headingOpen = false;
}

void close_column(std::string& out, ClassicPageState& s) {
    if (!s.columnOpen) return;
    out += "</div>\n<div class=\"column-horizontal-separator\">&nbsp;</div>\n";
    s.columnOpen = false;
}

std::string heading_label(Param* p, int scope) {
    const char* label = p->GetLabelText(scope, 0);
    std::string text = label ? label : "";
    if (!text.empty() && text.back() == '|') text.pop_back();
    std::string out;
    append_html_text(out, text);
    return out;
}

void write_heading(std::string& out, ClassicPageContext& c, PHr* hr, int columns, bool fullPage) {
    c.state.headingOpen = true;
    const int32_t id = hr->id;
    const std::string label = heading_label(hr, c.scope);
    // A heading without a caption groups its boxes without a bar of its own.
    const bool titled = !label.empty();
    if (hr->GetFlag() && fullPage) {
        if (titled) {
            addf(out, "<div id=\"hr-closed-%d\" class=\"hr-container-closed\"><div class=\"hr-top\"></div>", id);
            write_widget_box(out, c, hr, hr);
            out += "</div>\n";
        }
        addf(out, "<div id=\"hr-open-%d\" class=\"hr-container-open-%d-cols\">", id, columns);
        if (titled) {
            addf(out, "<div class=\"hr-top\"><div class=\"hr-heading\" onclick=\"clck_openclose(%d);\">&nbsp;<B>", id);
            out += label;
            out += "</B></div></div>\n";
        }
    } else {
        addf(out, "<div id=\"hr-open-%d\" class=\"hr-separatorcontainer\"><div class=\"hr-separatortop\"></div>", id);
        if (fullPage && titled) out += "<div class=\"hr-separatorheading\">&nbsp;" + label + "</div>\n";
    }
    out += "<div class=\"filter-subcontainer\"></div>\n";
}

// The extra pixels a heading asks for beside its columns.
int heading_extra(PHr* hr) { return hr->third >= 0 ? hr->third : 54; }

// The widest row of columns the page classes lay out, and the box width a frame is filled
// with when the page's headings may flow side by side.
constexpr int kMaxColumns = 8;
constexpr int kFlowBoxWidth = 224;

// The columns a heading's open container spans: its style when the page classes have a
// container that wide; a style beyond them (a grid that asks for more) spans the whole row,
// written as 0 here and widened once the row is known.
int heading_span(PHr* hr) {
    const int style = hr->GetStyle();
    if (style > kMaxColumns) return 0;
    return style >= 1 ? style : 1;
}

// One listed item of a page, with the parameter it stands for (a copy's target).
struct PageItem {
    Param* item;
    Param* param;
    bool emptyHeading = false;  // a heading with no box before the next heading, break or page end
};

bool writes_box(Param* p) { return is_widget_code(p->typeCode) && !is_action_without_box(p->id); }

// The page's own listed items, up to its end or its first child page.
std::vector<PageItem> page_items(ClassicPageContext& c, int first) {
    std::vector<PageItem> items;
    const auto& list = c.set.Params();
    for (size_t i = static_cast<size_t>(first); i < list.size(); ++i) {
        Param* item = list[i];
        if (item->typeCode == TYPE_SUBLEVEL) break;  // the page's end, or its first child page
        if (!ParSet::IsListedIn(item, c.scope)) continue;
        Param* p = resolve(item);
        if (!p || !ParSet::IsListedIn(p, c.scope)) continue;
        items.push_back({item, p});
    }
    // A heading whose block would hold no box is not drawn: its bar would stand alone.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].param->typeCode != TYPE_HR) continue;
        bool boxes = false;
        for (size_t k = i + 1; k < items.size() && !boxes; ++k) {
            const int32_t t = items[k].param->typeCode;
            if (t == TYPE_HR || (t == TYPE_BR && static_cast<PBr*>(items[k].param)->StartsColumns())) break;
            boxes = writes_box(items[k].param);
        }
        items[i].emptyHeading = !boxes;
    }
    return items;
}

// One row of column groups, between line breaks that start columns: its widest heading, the
// columns its headings span together, its extra pixels, and the columns it is laid out in.
struct ColumnGroup {
    int widest = 0;
    int total = 0;
    int extra = 0;
    bool spansRow = false;  // a heading spans the whole row
    int across = 0;
};

}  // namespace

int classic_box_width(int requestedWidth, int columns, int extraPixels) {
    if (requestedWidth <= 0) return 224;
    const int w = (requestedWidth - extraPixels - 9 * columns) / (columns > 1 ? columns : 1);
    return w > 400 ? 400 : w;
}

int classic_flow_columns(int requestedWidth, int widest, int total, int extraPixels) {
    int fit = requestedWidth > 0 ? (requestedWidth - extraPixels) / (kFlowBoxWidth + 9) : widest;
    if (fit < 1) fit = 1;
    int across = std::max(widest, std::min(total, fit));
    return std::clamp(across, 1, kMaxColumns);
}

namespace {

// One box of the given width and height percentages.
void write_box_sized(std::string& out, ClassicPageContext& c, Param* param, int width, int height);

}  // namespace

void write_widget_box(std::string& out, ClassicPageContext& c, Param* param, Param* item) {
    if (c.scope < 0 || !param) return;
    int width = item && item->webWidth >= 0 ? item->webWidth : param->webWidth;
    // A box declared wider than its heading's columns stays inside them.
    if (c.state.boxPercentLimit > 0 && width > c.state.boxPercentLimit) width = c.state.boxPercentLimit;
    const int height = item && item->webHeight >= 0 ? item->webHeight : param->webHeight;
    write_box_sized(out, c, param, width, height);
}

namespace {

void write_box_sized(std::string& out, ClassicPageContext& c, Param* param, int width, int height) {
    if (c.scope < 0 || !param) return;
    if (is_action_without_box(param->id)) return;
    const LabelParts label = split_label(param, c.scope);
    if (param->typeCode == TYPE_LINK) {
        write_link(out, c, static_cast<PLink*>(param), label);
        return;
    }
    std::string style;
    int align = 0;
    const std::string call = widget_call(param, label, style, align);
    const std::string caption = script_text(label.caption);
    out += "<script type=\"text/javascript\">document.write(";
    addf(out, "BoxIn(%d, '%s', \"", param->id, style.c_str());
    out += caption;
    addf(out, "\", %d, '%s', %s, %d, %d)", align, param->enabled.load() ? "enabled" : "disabled", "false", width,
         height);
    out += " + ";
    out += call;
    out += " + BoxOut());</script>\n";
}

// The password-protection page of the classic interface: the account items the change is made
// with (kept by the overview among the items of the "Log in" page), the session's own log-in
// fields that prove the password (the one in force, or the new one while protection is off)
// and the button that puts the change into force, in one column. Each item is listed by the
// usual rule, so a session sees what its rights let it see.
bool is_password_page(int32_t id) {
    return id == ID_SUBLEVEL_PASSWORD_LOGIN || id == ID_SUBLEVEL_PASSWORD_ACCOUNTS || id == ID_OPEN_LOGIN;
}

void write_password_page(std::string& out, ClassicPageContext& c, int requestedWidth) {
    ClassicPageState& s = c.state;
    const int view = c.scope;
    struct Group {
        int32_t heading;
        std::vector<int32_t> items;
    };
    const Group groups[] = {
        {ID_SUBLEVEL_PASSWORD_LOGIN_USERACCOUNTS,
         {NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY, NOSAVEPARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE}},
        {ID_OPEN_1PASSWORD,
         {NOSAVEPARAM_PASSWORD_PROTECTIONON_0, NOSAVEPARAM_PASSWORD_USERNAME_0, NOSAVEPARAM_PASSWORD_STRING_0,
          NOSAVEPARAM_PASSWORD2_STRING_0}},
        {ID_OPEN_PASSWORD_ACCOUNTS_ACTIVATE,
         {NOSAVEPARAM_USERNAME2_0 + view, NOSAVEPARAM_PASSWORD2_0 + view, NOSAVEPARAM_PASSWORD_ACTIVATE}},
    };
    s.boxWidth = classic_box_width(requestedWidth, 1, 54);
    write_page_head(out, s, 1, 54, c.session);
    out += "<div class=\"column-1-cols\">";
    s.columnOpen = true;
    for (const Group& g : groups) {
        if (c.Stopping()) return;
        auto* heading = dynamic_cast<PHr*>(c.set.GetParam(g.heading));
        if (!heading || !ParSet::IsListedIn(heading, c.scope)) continue;
        close_heading(out, s);
        write_heading(out, c, heading, 1, true);
        for (int32_t id : g.items) {
            Param* p = c.set.GetParam(id);
            if (ParSet::IsListedIn(p, c.scope)) write_box_sized(out, c, p, 100, p->webHeight);
        }
    }
}

}  // namespace

void write_settings_page(std::string& out, ClassicPageContext& c, int requestedWidth, bool fullPage, int32_t pageId) {
    ParSet& set = c.set;
    ClassicPageState& s = c.state;
    if (c.Stopping()) return;
    set.RefreshFromEngine();
    s.columnOpen = s.headingOpen = false;
    s.boxPercentLimit = 0;
    const int32_t id = pageId != 0 ? pageId : s.currentPage;
    out += "<div class=\"filter-container\">";
    out += "<div class=\"filter-content\">";
    s.filterOpen = true;
    if (fullPage && is_password_page(id)) {
        write_password_page(out, c, requestedWidth);
        if (c.Stopping()) return;
        close_heading(out, s);
        close_column(out, s);
        out += "</div></div>\n";
        s.filterOpen = false;
        out += "</BODY>\n</HTML>\n";
        return;
    }
    auto* page = dynamic_cast<PSubLevel*>(set.GetParam(id));
    const std::vector<PageItem> items = page ? page_items(c, set.RegistrationIndex(id) + 1) : std::vector<PageItem>{};
    // Measure pass: the column groups of the page and their extra pixels.
    std::vector<ColumnGroup> groups(1);
    for (const PageItem& e : items) {
        Param* p = e.param;
        if (p->typeCode == TYPE_HR) {
            if (e.emptyHeading) continue;
            auto* hr = static_cast<PHr*>(p);
            ColumnGroup& g = groups.back();
            const int span = heading_span(hr);
            g.widest = std::max(g.widest, span);
            g.total += span;
            g.spansRow = g.spansRow || span == 0;
            g.extra = std::max({g.extra, g.widest, heading_extra(hr)});
        } else if (p->typeCode == TYPE_BR && static_cast<PBr*>(p)->StartsColumns()) {
            groups.emplace_back();
        }
    }
    // A page of one group lets its headings flow side by side in as many columns as the frame
    // holds (as the window's sections place their columns); a page that breaks into groups
    // gives each group the columns of its widest heading, the groups side by side.
    int C = 0, P = 0;
    for (ColumnGroup& g : groups) {
        if (g.widest == 0 && !g.spansRow) {
            g.across = 0;  // no heading: the boxes stand outside any column
        } else if (groups.size() == 1) {
            g.across = classic_flow_columns(requestedWidth, std::max(g.widest, 1), g.spansRow ? kMaxColumns : g.total,
                                            g.extra);
        } else {
            g.across = std::clamp(g.widest, 1, kMaxColumns);
        }
        C += g.across;
        P += g.extra;
    }
    s.boxWidth = classic_box_width(requestedWidth, C, P);
    write_page_head(out, s, C, P, c.session);
    size_t group = 0;
    bool newColumnPending = true;
    for (const PageItem& e : items) {
        if (c.Stopping()) return;
        Param* p = e.param;
        const int32_t t = p->typeCode;
        if (t == TYPE_HR) {
            if (e.emptyHeading) continue;
            if (newColumnPending) {
                const int across = fullPage ? std::max(groups[group].across, 1) : 1;
                if (groups.size() == 1 && across > 1) {
                    // Blocks that flow side by side each take their columns and a margin of 4.
                    addf(out, "<div class=\"column-%d-cols\" style=\"width: %dpx;\">", across,
                         across * (s.boxWidth + 4) + 4);
                } else {
                    addf(out, "<div class=\"column-%d-cols\">", across);
                }
                s.columnOpen = true;
            }
            close_heading(out, s);
            auto* hr = static_cast<PHr*>(p);
            const int span = heading_span(hr);
            const int columns = span == 0 ? std::max(groups[group].across, 1) : span;
            write_heading(out, c, hr, columns, fullPage);
            if (fullPage) s.boxPercentLimit = 100 * columns;
            newColumnPending = false;
        } else if (t == TYPE_BR) {
            auto* br = static_cast<PBr*>(p);
            if (br->StartsColumns()) {
                if (!newColumnPending) {
                    close_heading(out, s);
                    close_column(out, s);
                }
                ++group;
                addf(out, "<div class=\"column-%d-cols\">", fullPage ? br->GetLevel() : 0);
                s.columnOpen = true;
                newColumnPending = false;
            } else {
                out += br->IsCompact() ? "<div class=\"br-jumptonewline\"></div>"
                                       : "<div class=\"br-jumptonewline-emptyspace\"></div>";
            }
        } else if (is_widget_code(t)) {
            write_widget_box(out, c, p, e.item);
        }
    }
    if (c.Stopping()) return;
    close_heading(out, s);
    close_column(out, s);
    if (s.filterOpen) out += "</div></div>\n";
    s.filterOpen = false;
    out += "</BODY>\n</HTML>\n";
}

void write_frameset_page(std::string& out, SessionId session) {
    out += "<html>\n<head>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
           "maximum-scale=1.0, user-scalable=no\" />\n<title>Varnok Orlavex web interface</title>\n";
    out += "<script type=\"text/javascript\">var top_gui_index = -1;var right_gui_index = -1;</script></head>\n";
    out += "<FRAMESET ID=\"LeftSet\" cols=\"128,1,*\" border=\"0\" framespacing=\"0\">\n";
    addf(out,
         "  <FRAME src=\"left/?%lld\" frameborder=\"0\" marginwidth=\"1\" marginheight=\"1\" name=\"left\" "
         "scrolling=\"no\" noresize>\n",
         session);
    out += "  <FRAME src=\"/html/Varnok/white.html\" frameborder=\"0\" marginwidth=\"1\" marginheight=\"1\" "
           "name=\"white\" scrolling=\"no\" noresize>\n";
    out += "  <FRAMESET ID=\"TopSet\" rows=\"48,*\" border=\"0\" framespacing=\"0\">\n";
    addf(out,
         "    <FRAME src=\"top/?%lld\" frameborder=\"0\" marginwidth=\"1\" marginheight=\"1\" name=\"top\" "
         "scrolling=\"no\" height=16 noresize>\n",
         session);
    addf(out,
         "    <FRAME src=\"empty/?%lld\" frameborder=\"0\" marginwidth=\"1\" marginheight=\"1\" name=\"right\" "
         "scrolling=\"auto\" noresize>\n",
         session);
    out += "  </FRAMESET>\n</FRAMESET>\n<NOFRAMES><body>Please use a browser with frames support.</body></NOFRAMES>\n"
           "</html>\n";
}

void write_empty_page(std::string& out) {
    out += "<html><body bgcolor=#000000>";
    out += "<table cellpadding=0 cellspacing=0 border=0 width=100% height=100%><tr valign=middle><td align=center><img "
           "src=\"/image/orlavex.png\" width=\"75%\"></td></tr></table>";
    out += "</body></html>";
}

namespace {

void write_tree_entry(std::string& out, ClassicPageContext& c, Param* page) {
    if (c.scope < 0) return;
    const bool current = page->id == c.state.currentPage;
    addf(out,
         "<div style=\"background-image: url(/image/web__subselection_header%s.png); width:100%%; height:21px; "
         "left:4px; top:3px;\">",
         current ? "selected" : "notselected");
    addf(out, "<a href=\"../left/%d?%lld\" onClick=\"parent.right.location='../right/%d,'+parent.right.innerWidth+'?%lld'\">",
         page->id, c.session, page->id, c.session);
    out += current ? "<font color=#000000>" : "<font color=#FFFFFF>";
    const int level = page->typeCode == TYPE_SUBLEVEL ? static_cast<PSubLevel*>(page)->GetLevel() : 0;
    for (int i = 0; i < level; ++i) out += "&nbsp;&nbsp;&nbsp;";
    const char* caption = page->GetCaption(c.scope, 0);
    append_html_text(out, caption ? caption : "", 127);
    for (int i = 0; i < 40; ++i) out += "&nbsp;";
    out += "</font></a></div>\n";
}

struct TreePath {
    int32_t ids[ParSet::kMaxPathLength];
    bool expanded[ParSet::kMaxPathLength];
    int first = 0;
    int length = 0;
};

void write_tree_branch(std::string& out, ClassicPageContext& c, const TreePath& path, int i) {
    if (c.scope < 0) return;
    Param* element = c.set.GetParam(path.ids[i]);
    if (!ParSet::IsListedIn(element, c.scope)) return;
    write_tree_entry(out, c, element);
    if (path.expanded[i]) {
        int cursor = -1;
        while (PSubLevel* child = c.set.NextChildSubLevel(path.ids[i], -1, cursor)) {
            if (!ParSet::IsListedIn(child, c.scope)) continue;
            if (i > path.first && child->id == path.ids[i - 1])
                write_tree_branch(out, c, path, i - 1);
            else
                write_tree_entry(out, c, child);
        }
    } else if (i > path.first) {
        write_tree_branch(out, c, path, i - 1);
    }
}

}  // namespace

void write_navigation_page(std::string& out, ClassicPageContext& c) {
    out += "<html>\n<head>\n<title>Varnok Orlavex web interface - index</title>\n<style type=\"text/css\">\n"
           "a { text-decoration:none; }\n</style>\n</head>\n"
           "<body style=\"font-size:10pt; white-space:nowrap; color:#FFFFFF; background-color:#102030; \">\n";
    TreePath path;
    if (c.state.currentPage != 0)
        path.length = c.set.SubLevelPath(c.state.currentPage, 32, path.ids, path.expanded, path.first);
    const int32_t roots[] = {ID_SUBLEVEL_GLOBAL, ID_SUBLEVEL_IO, ID_SUBLEVEL_ZIVO, ID_SUBLEVEL_TOP1, ID_SUBLEVEL_TOP2};
    for (int32_t root : roots) {
        if (root == ID_SUBLEVEL_ZIVO && !c.fullFeatures) continue;
        if (path.length > 0 && path.ids[path.length - 1] == root) {
            write_tree_branch(out, c, path, path.length - 1);
        } else if (Param* p = c.set.GetParam(root)) {
            if (c.scope >= 0) write_tree_entry(out, c, p);
        }
        if (root == ID_SUBLEVEL_ZIVO || (root == ID_SUBLEVEL_IO && !c.fullFeatures))
            out += "<font size=1><br/></font>\n";
        if (root == ID_SUBLEVEL_TOP1) out += "<font size=0><br/></font>\n";
    }
    out += "</body>\n</html>\n";
}
