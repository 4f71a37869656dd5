#pragma once
// KZ_ContentBox<P, C>: the widget that shows one display content C bound to a display parameter
// of class P. It polls the content when the parameter reports new data, pushes the parameter's
// active state into the content and the box's inactive state bit, tells the content when it is
// shown or hidden, and hands it its size. Its own size comes from its size style and the layout
// only. The content belongs to the derived box or its owner, never to this class. Event-loop
// thread only.
#include "gui/displays/framework/display_content.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

namespace display_detail {
constexpr uint64_t INACTIVE_STATE_BIT = 2;
}

template <class P, class C>
class KZ_ContentBox : public ContentBox<C> {
public:
    // content may be null when the derived box creates its renderer afterwards.
    KZ_ContentBox(const VisualSources& sources, C* c) {
        this->content = c;
        this->SetSizeStyle(&sources.metrics->displayFrame);
        this->SetColourStyle(&sources.theme->displayBox);
    }
    ~KZ_ContentBox() override { this->content = nullptr; }

    void UpdateValue() override {
        C* c = this->content;
        if (!c || !c->PollData()) return;
        if (!c->IsReady()) return;
        this->InvalidateRect(this->childrenRect, 2);
    }
    void UpdateActiveState() override {
        C* c = this->content;
        if (!c) return;
        if (!c->SetParamActive(IsParamActive())) return;
        this->InvalidateRect(this->childrenRect, 3);
        this->SetStateBits(display_detail::INACTIVE_STATE_BIT, !c->active);
    }
    void ArrangeChildren(bool) override {
        if (this->content) this->content->SetSize(this->contentSize);
    }
    Point GetMinContentSize() override { return Point{0, 0}; }
    Point GetPreferredContentSize() override { return Point{0, 0}; }
    void UpdateEffectivelyHidden() override {
        Box::UpdateEffectivelyHidden();
        if (this->content) this->content->SetActive(!this->effectivelyHidden);
    }
    // Active while the processing behind the parameter runs, and not bypassed when the
    // parameter follows the bypass setting.
    virtual bool IsParamActive() {
        const P* p = this->content ? this->content->param : nullptr;
        if (!p) return true;
        return p->active.load(std::memory_order_relaxed) &&
               !(p->tracksBypass.load(std::memory_order_relaxed) && p->bypassed.load(std::memory_order_relaxed));
    }
};
