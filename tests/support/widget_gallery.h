#pragma once
// A gallery page: one factory widget of every type code that a declared parameter tree has, in
// rows (of four unless asked otherwise), over the parameters made shown in the window's view. Used by the window test under
// Xvfb (the same page in the X window and in a memory draw buffer) and by the paint benchmark.
// The root is an overlay of the rows' column under a floating layer, as the interface's layers.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_factory.h"
#include "gui/widgets/containers.h"
#include "params/p_enum.h"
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
    GalleryRoot(GuiMetrics* metrics, Theme* theme, ParSet& set, Point minimum_ = Point{0, 0}, size_t perRow = 4)
        : minimum(minimum_), column(1) {
        sources.metrics = metrics;
        sources.theme = theme;
        sources.interface = &iface;
        iface.layer = &layer;
        factory = std::make_unique<WidgetFactory>(sources);
        background.SetBackgroundColour(0xFF101820);
        SetColourStyle(&background);
        AddChildAndSelect(&column, true);
        AddChild(&layer);
        layer.SetHitChildrenOnly(true);
        std::vector<bool> seen(TYPE_CODE_COUNT, false);
        OrderedMultiBox* row = nullptr;
        for (int32_t id = 0; id <= kLastParamId; ++id) {
            Param* p = set.GetParam(id);
            if (!p || p->typeCode < 0 || p->typeCode >= TYPE_CODE_COUNT || seen[size_t(p->typeCode)]) continue;
            // An enumeration of plain options (its drop-down lists them in rows).
            if (p->typeCode == TYPE_ENUM && static_cast<PEnum*>(p)->treeOptions) continue;
            seen[size_t(p->typeCode)] = true;
            p->active.store(true);
            p->member[0].store(true);
            p->overrideShown.store(true);
            WidgetPlacement placement;
            placement.popupHost = &layer;
            Box* w = factory->CreateParamWidget(p, placement);
            if (!w) continue;
            if (!row || row->children.size() == perRow) {
                rows.push_back(std::make_unique<OrderedMultiBox>(0));
                row = rows.back().get();
                row->SetAlignment(DISTRIBUTE_EQUAL);
                column.AddChild(row);
            }
            row->AddChild(w);
            widgets.push_back(w);
            params.push_back(p);
        }
        UpdateEffectivelyHidden();
    }
    ~GalleryRoot() override {
        for (auto& r : rows) r->RemoveAllChildren();
        column.RemoveAllChildren();
        layer.RemoveAllChildren();
        RemoveAllChildren();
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
    std::unique_ptr<WidgetFactory> factory;
    ColourStyle background;
    OrderedMultiBox column;
    OverlayBox layer;
    std::vector<std::unique_ptr<OrderedMultiBox>> rows;
    std::vector<Box*> widgets;
    std::vector<Param*> params;
};

}  // namespace testsupport
