#pragma once
// A gallery page: one factory widget of every type code the factory makes a widget for, over real
// parameters made shown in the window's view: the first parameter of each code that a declared
// parameter tree has, and parameters of their own classes for the codes the tree declares none of
// (the second action drop-down, the ASIO buffer read-out). The factory has the frame's builders as
// the main window's interface installs them: the resampling-rate group and the mini warning's bar
// are cells of their own, the warning and the question join the gallery's two popup hosts, and
// each host is a cell. The cells are laid out in rows of equal cells, each row as wide as its
// widest cell needs, filled up to the page's minimum width: the tallest cells first (the wider
// first among equals), so that the page fits the smallest size it is given. Used by the window
// test under Xvfb (the same page in the X window and in a memory draw buffer) and by the paint
// benchmark. The root is an overlay of the rows' column under a floating layer, as the
// interface's layers.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/pages/frame/frame_builders.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_factory.h"
#include "gui/widgets/containers.h"
#include "params/p_enum.h"
#include "params/p_popup.h"
#include "params/p_status.h"
#include "params/param.h"
#include "settings/par_set.h"

namespace testsupport {

class GalleryInterface : public InterfaceBase {
public:
    OverlayBox* GetFloatingLayer() override { return layer; }
    OverlayBox* layer = nullptr;
};

// The root box of a gallery: shown without a parent.
class GalleryRoot : public OverlayBox {
public:
    GalleryRoot(GuiMetrics* metrics, Theme* theme, ParSet& set, Point minimum_ = Point{0, 0})
        : minimum(minimum_), column(1) {
        sources.metrics = metrics;
        sources.theme = theme;
        sources.interface = &iface;
        iface.layer = &layer;
        factory = std::make_unique<WidgetFactory>(sources);
        warnings = std::make_unique<WarningHost>(&sources, &layer);
        questions = std::make_unique<WarningHost>(&sources, &layer);
        // Every question in the second host (the gallery has no popup pages for the close
        // questions to stay above).
        install_frame_builders(*factory, &sources, warnings.get(), [this](int32_t) { return questions.get(); });
        background.SetBackgroundColour(0xFF101820);
        SetColourStyle(&background);
        AddChildAndSelect(&column, true);
        AddChild(&layer);
        layer.SetHitChildrenOnly(true);
        std::vector<bool> seen(TYPE_CODE_COUNT, false);
        for (int32_t id = 0; id <= kLastParamId; ++id) {
            Param* p = set.GetParam(id);
            if (!p || p->typeCode < 0 || p->typeCode >= TYPE_CODE_COUNT || seen[size_t(p->typeCode)]) continue;
            // An enumeration of plain options (its drop-down lists them in rows).
            if (p->typeCode == TYPE_ENUM && static_cast<PEnum*>(p)->treeOptions) continue;
            if (Make(p)) seen[size_t(p->typeCode)] = true;
        }
        // The codes no declared parameter has, at free identifiers from the top of the range.
        int32_t freeId = kLastParamId;
        const auto nextFreeId = [&] {
            while (freeId > 0 && set.GetParam(freeId)) --freeId;
            return freeId--;
        };
        if (!seen[TYPE_ENUMACTION2]) {
            static const EnumOption kActions[] = {EnumOption(0, "first", "First action"),
                                                  EnumOption(1, "second", "Second action")};
            ParamNames names;
            make_param_names(names, "Gallery", "");
            ParamLabels labels;
            make_param_labels_cleared(labels, "Action|%s");
            action = std::make_unique<PEnumAction>(set.GetModel(), set.TextPool(), nextFreeId(), TYPE_ENUMACTION2,
                                                   kActions, 2, names, labels, false);
            Make(action.get());
        }
        if (!seen[TYPE_ASIOBUFFERINFO]) {
            bufferInfo = std::make_unique<PAsioBufferInfo>(set.GetModel(), set.TextPool(), nextFreeId());
            // 256-sample blocks at 48 kHz, 1024 samples of processing and 512.5 of buffering.
            bufferInfo->SetInfo(1.0f / 48000.0f, 256, 1024, 512.5f);
            Make(bufferInfo.get());
        }
        cells.push_back(warnings.get());
        cells.push_back(questions.get());
        UpdateEffectivelyHidden();
        Arrange();
    }
    ~GalleryRoot() override {
        for (auto& r : rows) r->RemoveAllChildren();
        column.RemoveAllChildren();
        layer.RemoveAllChildren();
        RemoveAllChildren();
        // The popups leave their hosts as they go.
        factory.reset();
        ClearColourStyle();
    }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
    Point GetMinContentSize() override {
        const Point m = OverlayBox::GetMinContentSize();
        return Point{std::max(m.x, minimum.x), std::max(m.y, minimum.y)};
    }
    Point GetPreferredContentSize() override {
        const Point m = OverlayBox::GetPreferredContentSize();
        return Point{std::max(m.x, minimum.x), std::max(m.y, minimum.y)};
    }
    // The widget made for the first parameter of a type code, or null.
    Box* WidgetOf(int32_t code) const {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->typeCode == code) return widgets[i];
        return nullptr;
    }
    Param* ParamOf(int32_t code) const {
        for (Param* p : params)
            if (p->typeCode == code) return p;
        return nullptr;
    }
    // Every widget refreshed as the model's periodic update does; how many asked to be redrawn.
    int Refresh() {
        int damaged = 0;
        for (Box* w : widgets) {
            w->UpdateValue();
            w->UpdateActiveState();
            if (w->damageLevel > 0 || w->layoutLevel > 0) ++damaged;
        }
        return damaged;
    }

    Point minimum;
    GalleryInterface iface;
    VisualSources sources;
    // The gallery's own parameters (the codes the tree has none of); they outlive the widgets.
    std::unique_ptr<PEnumAction> action;
    std::unique_ptr<PAsioBufferInfo> bufferInfo;
    std::unique_ptr<WarningHost> warnings;   // the warning popups' host
    std::unique_ptr<WarningHost> questions;  // the questions' host
    std::unique_ptr<WidgetFactory> factory;
    ColourStyle background;
    OrderedMultiBox column;
    OverlayBox layer;
    std::vector<std::unique_ptr<OrderedMultiBox>> rows;
    std::vector<Box*> cells;    // what the rows hold: the widgets but the popups, then the hosts
    std::vector<Box*> widgets;  // every widget made, in the order of params
    std::vector<Param*> params;

private:
    // The parameter made shown and its widget made, a cell unless it is a popup (which joins its
    // host as its parameter shows it). False when the factory made none.
    bool Make(Param* p) {
        p->active.store(true);
        p->member[0].store(true);
        p->overrideShown.store(true);
        // A mini warning gets its message when it is raised; its bar shows only with one.
        if (auto* mini = dynamic_cast<PWarning*>(p); mini && p->typeCode == TYPE_WARNINGMINI && mini->Message().empty())
            mini->SetMessage("A mini warning of the gallery");
        WidgetPlacement placement;
        placement.popupHost = &layer;
        Box* w = factory->CreateParamWidget(p, placement);
        if (!w) return false;
        widgets.push_back(w);
        params.push_back(p);
        if (p->typeCode != TYPE_WARNING && p->typeCode != TYPE_QUESTION) cells.push_back(w);
        return true;
    }
    // Measures every cell in the column, then fills the rows.
    void Arrange() {
        for (Box* c : cells) column.AddChild(c);
        ApplySize(Point{0, 0}, false);
        struct Measured {
            Box* cell;
            Point min;
        };
        std::vector<Measured> order;
        for (Box* c : cells) order.push_back({c, c->minSize});
        column.RemoveAllChildren();
        std::stable_sort(order.begin(), order.end(), [](const Measured& a, const Measured& b) {
            return a.min.y != b.min.y ? a.min.y > b.min.y : a.min.x > b.min.x;
        });
        OrderedMultiBox* row = nullptr;
        int64_t cellWidth = 0;
        for (const Measured& m : order) {
            const int64_t width = std::max(cellWidth, m.min.x);
            if (!row || int64_t(row->children.size() + 1) * width > minimum.x) {
                rows.push_back(std::make_unique<OrderedMultiBox>(0));
                row = rows.back().get();
                row->SetAlignment(DISTRIBUTE_EQUAL);
                column.AddChild(row);
                cellWidth = 0;
            }
            cellWidth = std::max(cellWidth, m.min.x);
            row->AddChild(m.cell);
        }
    }
};

}  // namespace testsupport
