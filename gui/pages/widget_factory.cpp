/*
 * Turns a parameter into the widget that shows or edits it. The public forms all end in Build,
 * which switches on the type code, casts the parameter to the class that goes with it, records the
 * result in owned and settles the stretch. The placement and options records also carry results
 * back: Build may write the stretch, the label flag and the switch glyphs, so a reused record
 * takes them into the next call. The keypad, the popup selector and the frame's builders are read
 * while building, so they must be set before a parameter that needs them arrives.
 */
#include "gui/pages/widget_factory.h"

#include <cstdio>
#include <string>

#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_switch.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/slider.h"
#include "gui/controls/tree_box.h"
#include "gui/displays/boxes/display_boxes.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/pages/preset_selector.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_bool.h"
#include "params/p_dc_wave.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/spectrum_displays.h"

namespace {

constexpr uint64_t kInactiveBit = 2;
constexpr int32_t kCheckedGlyph = 0xF14A;
constexpr int32_t kUncheckedGlyph = 0xF0C8;
constexpr int32_t kSwitchGlyph = 0xF011;

// Takes the widget out of its unique_ptr, which would otherwise delete it at the end of the
// statement; from then on the owned list is what deletes it.
template <class T>
Box* keep(std::unique_ptr<T> p) {
    return p.release();
}

}  // namespace

// Build asks for this only when the caller left the stretch at -1: a spectrum then gets 10 and a
// slider 0, while an explicit 0 or 5 is kept.
float default_widget_stretch(int32_t code) {
    switch (code) {
        case TYPE_PEQ: case TYPE_WAVE: case TYPE_DCWAVE: case TYPE_MPX: case TYPE_MBBANDS: case TYPE_BS412:
        case TYPE_RF:
            return 15.0f;
        case TYPE_PHASEROTATOR: case TYPE_AZIMUTH: return 3.0f;
        case TYPE_DISPLAYONE: case TYPE_DISPLAYTWO: return 1.0f;
        case TYPE_SPECTRUM: return 10.0f;
        default: return 0.0f;
    }
}

// ---- ErrorWidget ----

std::string ErrorWidget::TextFor(Param* param) {
    std::string name;
    // An empty caption counts as none. The type name is looked up only inside the range TYPE_DUMMY
    // to TYPE_LISTMANAGER; a code beyond it, like a null parameter, reads UNKNOWN.
    if (param) {
        const char* caption = param->GetCaption(0, 0);
        if (caption && caption[0]) name = caption;
        else if (param->typeCode >= TYPE_DUMMY && param->typeCode <= TYPE_LISTMANAGER) name = type_code_name(param->typeCode);
        else name = "UNKNOWN";
    } else {
        name = "UNKNOWN";
    }
    // A 32-bit int needs at most 11 characters and the terminator, so 16 bytes hold any id.
    char id[16];
    std::snprintf(id, sizeof id, "%d", param ? int(param->id) : 0);
    // Id 12 with the caption Gain gives "<Unimplemented widget #12: Gain>"; a null parameter gives
    // "<Unimplemented widget #0: UNKNOWN>".
    return std::string("<Unimplemented widget #") + id + ": " + name + ">";
}

// TextFor is static, so it can supply the base's text before any member of this object exists.
ErrorWidget::ErrorWidget(const VisualSources& sources, Param* param)
    : TextBox(const_cast<VisualSources*>(&sources), 0, make_codepoints(TextFor(param)), TEXT_SINGLE_LINE, true, 0, -1) {
    // The link keeps the parameter whatever its type code; it yields it only for the codes it
    // accepts (1..53), and the text above is made from the parameter itself.
    controller = new ParamController<Param>(param, this, nullptr);
    if (sources.metrics) SetSizeStyle(&sources.metrics->paramLabel);
    SetStretch(3, 3);
    controller->AttachHelpText(this, const_cast<VisualSources*>(&sources));
    controller->Refresh();
    // Called directly so that the first state is set whatever Refresh does. When the link yields
    // no parameter, the widget starts inactive.
    UpdateActiveState();
}

void ErrorWidget::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    // The bit is set for a missing parameter as well as for a disabled one. A relaxed load is
    // enough, since no other data is read on the strength of this flag.
    SetStateBits(kInactiveBit, !(p && p->enabled.load(std::memory_order_relaxed)));
}

// ---- WidgetFactory ----

WidgetFactory::WidgetFactory(const VisualSources& s) : sources(s) {}

// Widgets that were handed to a holder are deleted here too, so a holder must not delete them.
// Null entries are harmless, as deleting null does nothing.
WidgetFactory::~WidgetFactory() {
    // The newest first, so that the style and font lists they leave shrink from their ends.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
    owned.clear();
}

Box* WidgetFactory::CreateParamWidget(Param* param, WidgetPlacement& placement) {
    // Null options are not the same as default ones: Build then writes no glyphs back and skips
    // the icon and flat-button choices.
    return Build(param, placement, nullptr);
}

Box* WidgetFactory::CreateParamWidgetWithIcons(Param* param, WidgetPlacement& placement, WidgetOptions& options) {
    return Build(param, placement, &options);
}

void WidgetFactory::CreateHolderWidgetWithIcons(Param* param, WidgetHolderTarget* holder, bool advanced,
                                                WidgetPlacement& placement, WidgetOptions& options) {
    // The flag is only ever switched on, so a caller's own noLabel survives, and it stays set in
    // the caller's record afterwards.
    if (holder) placement.noLabel = placement.noLabel || holder->HasHeaderStyle();
    Box* w = Build(param, placement, &options);
    // The stretch is read after Build, which has replaced -1 by the type's default. A null widget
    // is not added to the holder, though it is recorded in owned.
    if (w && holder) holder->AddWidget(w, advanced, param, placement.stretch);
}

Box* WidgetFactory::Build(Param* param, WidgetPlacement& placement, WidgetOptions* options) {
    // Leaves before the bookkeeping at the end: nothing is appended to owned, and the stretch
    // stays as the caller set it.
    if (!param) return nullptr;
    const int32_t code = param->typeCode;
    VisualSources* s = &sources;
    const bool label = !placement.noLabel;
    const bool bare = placement.placement != 0;
    // The local record lets the cases below read o and icon without a null test. Writes into it
    // would be lost with it, so write-backs are made only when options is given.
    WidgetOptions defaults;
    WidgetOptions& o = options ? *options : defaults;
    const IconSpec& icon = o.iconSpec;
    Box* w = nullptr;
    // Codes outside 0 to TYPE_LINK never reach the switch. Codes inside that have no case get the
    // same ErrorWidget from the default label.
    if (code > TYPE_LINK || code < 0) {
        w = new ErrorWidget(sources, param);
    } else {
        switch (code) {
            case TYPE_BOOL: {
                auto* b = static_cast<PBool*>(param);
                const ParamPlacement pp{placement.noLabel, placement.placement, placement.watched};
                // Style 0 has a glyph for each of its two states, style 1 uses one glyph for both.
                // Style 2 gives a ParamStatus, and any other style leaves the result null.
                if (b->style == 0 || b->style == 1) {
                    const int32_t a = b->style == 0 ? kCheckedGlyph : kSwitchGlyph;
                    const int32_t c = b->style == 0 ? kUncheckedGlyph : kSwitchGlyph;
                    if (options) {
                        // Each glyph is filled on its own: a layout that names only the first
                        // keeps it and gets the default second. icon refers to the same record, so
                        // the tests for -1 below then find nothing to replace; they do their work
                        // when options is null.
                        if (o.iconSpec.firstGlyph == -1) o.iconSpec.firstGlyph = a;
                        if (o.iconSpec.secondGlyph == -1) o.iconSpec.secondGlyph = c;
                    }
                    SwitchIconOptions icons;
                    icons.font = icon.fontSlot;
                    icons.renderAsIcon = icon.hasIcon;
                    icons.glyphA = icon.firstGlyph == -1 ? a : icon.firstGlyph;
                    icons.glyphB = icon.secondGlyph == -1 ? c : icon.secondGlyph;
                    w = new ParamSwitch<PBool>(s, b, pp, icons);
                } else if (b->style == 2) {
                    w = new ParamStatus(s, b, pp);
                }
                break;
            }
            case TYPE_FLOAT: case TYPE_FLOATDB: case TYPE_FLOATINVDISP: case TYPE_FLOATREV: case TYPE_TILT:
            case TYPE_INT:
                w = keep(build_slider(s, param, label, placement.watched, keypad));
                break;
            case TYPE_HEX: {
                auto* h = static_cast<PHex*>(param);
                // Read once, while building: a later change of the reference does not exchange the
                // selector for a text field or back.
                if (h->colorReference.load() != 0) {
                    w = new ColorSelector(s, h);
                } else {
                    auto* f = new TextField<PHex>(s, h, false, label, placement.watched);
                    f->SetKeypad(keypad);
                    w = f;
                }
                break;
            }
            case TYPE_DEC: {
                auto* f = new TextField<PDec>(s, static_cast<PDec*>(param), false, label, placement.watched);
                f->SetKeypad(keypad);
                w = f;
                break;
            }
            case TYPE_STRING: {
                auto* f = new TextField<PString>(s, static_cast<PString*>(param), false, label, placement.watched);
                f->SetKeypad(keypad);
                w = f;
                break;
            }
            case TYPE_PRESETS: {
                // Meant for the caller, who sees it after the call; the local label was computed
                // earlier and is not used in this case.
                placement.noLabel = true;
                auto* p = new PresetSelector(sources, param, popupSelector, true);
                // A second pointer without ownership; a later preset parameter overwrites it,
                // while the earlier selector lives on in owned.
                presetBrowser = p;
                w = p;
                break;
            }
            case TYPE_ENUM: {
                auto* e = static_cast<PEnum*>(param);
                // Tree options take precedence: such an enum gets the tree drop-down even when the
                // layout asks for an icon.
                if (e->treeOptions) {
                    w = new DropDownBox<TreeNode>(s, param, label, placement);
                } else if (options && icon.hasIcon) {
                    w = new ParamDropDownButton(s, placement, param, make_icon_spec(icon.fontSlot, icon.firstGlyph));
                } else {
                    w = new DropDownBox<SimpleOption>(s, param, label, placement);
                }
                break;
            }
            // Unlike TYPE_ENUM, this type stays a button when no icon is given.
            case TYPE_ENUMACTION:
                if (options && icon.hasIcon)
                    w = new ParamDropDownButton(s, placement, param, make_icon_spec(icon.fontSlot, icon.firstGlyph));
                else
                    w = new ParamDropDownButton(s, placement, param);
                break;
            case TYPE_ENUMACTION2: w = new DropDownBox<SimpleOption>(s, param, label, placement); break;
            case TYPE_PEQ: w = new ParametricEQ(sources, static_cast<PPeq*>(param)); break;
            case TYPE_DISPLAYONE: {
                auto* m = static_cast<PDisplayOne*>(param);
                // Only a horizontal meter with labels gets a scale, and only when scaleType is not
                // 0; the parameter is then its own scale source, hence m twice.
                if (!placement.noLabel && !placement.vertical && m->scaleType != 0)
                    w = new ScaledMeter<PDisplayOne, PDisplayOne>(sources, m, m, 0, bare);
                else
                    w = new CompoundMeter<PDisplayOne>(sources, m, placement.vertical ? 1 : 0, bare);
                break;
            }
            case TYPE_DISPLAYTWO: {
                auto* m = static_cast<PDisplayTwo*>(param);
                Param* scale = placement.watched;
                // Here the scale comes from the watched parameter. Its type code has to be tested
                // before the static_cast, which checks nothing itself; a watched parameter of
                // another type gives the meter without a scale.
                if (!placement.noLabel && !placement.vertical && scale && scale->typeCode == TYPE_DISPLAYDBS)
                    w = new ScaledMeter<PDisplayTwo, PDisplayDbs>(sources, m, static_cast<PDisplayDbs*>(scale), 0,
                                                                  bare, o.mono);
                else
                    w = new CompoundMeter<PDisplayTwo>(sources, m, placement.vertical ? 1 : 0, bare, o.mono);
                break;
            }
            case TYPE_DISPLAYDBS:
                w = new Scale<PDisplayDbs>(sources, static_cast<PDisplayDbs*>(param), placement.watched,
                                           placement.vertical ? 1 : 0, 2);
                break;
            case TYPE_WAVE: w = new WaveBox(sources, static_cast<PWave*>(param)); break;
            case TYPE_DCWAVE: w = new DcWaveBox(sources, static_cast<PDcWave*>(param)); break;
            case TYPE_MPX: w = new MpxBox(sources, static_cast<PMpx*>(param)); break;
            case TYPE_PHASEROTATOR: w = new PhaseRotatorBox(sources, static_cast<PPhaseRotator*>(param)); break;
            case TYPE_AZIMUTH: w = new AzimuthBox(sources, static_cast<PAzimuth*>(param)); break;
            case TYPE_MBBANDS: w = new MultiBands(sources, static_cast<PMbBands*>(param)); break;
            case TYPE_BS412: w = new Bs412Box(sources, static_cast<PBs412*>(param)); break;
            case TYPE_RDS: w = new RdsBox(sources, static_cast<PRds*>(param), placement.placement == 2); break;
            case TYPE_ASIOBUFFERINFO: w = new AsioInfo(sources, static_cast<PAsioBufferInfo*>(param)); break;
            case TYPE_BUTTON: {
                auto* b = static_cast<PButton*>(param);
                // A glyph alone is enough for the icon form. The negated hasIcon passed to the
                // button tells that case apart from an icon that was asked for outright.
                const bool withIcon = options && (icon.hasIcon || icon.firstGlyph != -1);
                const int64_t iconCode = make_icon_spec(icon.fontSlot, icon.firstGlyph);
                if (options && o.flat) {
                    w = withIcon ? static_cast<Box*>(new FlatParamButton(s, iconCode, b, nullptr, !icon.hasIcon,
                                                                         placement.placement, placement.watched))
                                 : new FlatParamButton(s, b, nullptr, placement.placement, placement.watched);
                } else {
                    w = withIcon ? static_cast<Box*>(new ThickParamButton(s, iconCode, b, nullptr, !icon.hasIcon,
                                                                          placement.placement, placement.watched))
                                 : new ThickParamButton(s, b, nullptr, placement.placement, placement.watched);
                }
                break;
            }
            case TYPE_RESAMPLE:
                // Calling an empty std::function throws, so each hook is tested first and a
                // missing one leaves the result null. What a hook returns goes into owned like any
                // other widget, so it must come from new and have no other owner.
                if (frame.resampleRate) w = frame.resampleRate(param, placement);
                break;
            case TYPE_WARNING:
                if (frame.warning) w = frame.warning(param, placement);
                break;
            case TYPE_WARNINGMINI:
                if (frame.warningBar) w = frame.warningBar(param, placement);
                break;
            case TYPE_QUESTION:
                if (frame.question) w = frame.question(param, placement);
                break;
            case TYPE_BANDPASSMINI:
                w = new BandpassInfo(sources, static_cast<PBandpassMini*>(param), placement.vertical ? 1 : 0);
                break;
            case TYPE_RF: w = new RfBox(sources, static_cast<PRf*>(param)); break;
            case TYPE_DISPLAYTEXT: {
                auto* t = static_cast<PDisplayText*>(param);
                if (label_has_empty_format(param)) {
                    // Whether the text wraps or is elided is settled here from the current
                    // paragraph flag. The label's constructor takes no parameter, so the binding
                    // follows as a separate step.
                    auto* l = new ParamLabel(s, 2, true, t->paragraph.load() ? TEXT_WRAP : TEXT_ELIDE);
                    l->BindParam(param);
                    w = l;
                } else {
                    auto* f = new TextField<PDisplayText>(s, t, false, label, placement.watched);
                    f->SetKeypad(keypad);
                    w = f;
                }
                break;
            }
            case TYPE_SPECTRUM: w = new SpectrumBox(sources, static_cast<PSpectrum*>(param)); break;
            case TYPE_GONIO: w = new GonioBox(sources, static_cast<PGonio*>(param)); break;
            // A link is a known type that simply has no widget, so it gives null and not an error
            // text.
            case TYPE_LINK: w = nullptr; break;
            default: w = new ErrorWidget(sources, param); break;
        }
    }
    // One entry for each parameter given, null results included, so entries match calls and not
    // widgets.
    owned.push_back(w);
    // Exactly -1 is the marker for an unset stretch. The settled value stays in the caller's
    // record: one used for a spectrum carries 10 into the next call unless it is reset.
    if (placement.stretch == -1.0f) placement.stretch = default_widget_stretch(code);
    if (placement.stretch == -1.0f) placement.stretch = 0.0f;
    return w;
}
