#pragma once
// The root of the interface: a box without parent that counts as shown unless it is hidden
// itself, and that notes when the area answering hit tests below it changed.
#include "gui/widgets/box.h"

struct LastLoadedLabel;
class TextBox;
class TextFloater;
class WidgetWindow;

class InterfaceBase : public Box {
public:
    // Shown from the start (a root has no parent to show it).
    InterfaceBase() { UpdateEffectivelyHidden(); }

    // Its own hidden flag, else the parent's state, else (no parent, the usual case) shown.
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
    // Sets the flag and forwards to a parent when there is one.
    void NotifyHitTestChanged() override;
    // Whether the hit-test area changed since the last call; clears the flag.
    bool TakeHitTestChanged();
    // The window's text floater; none in the base (the full interface has one).
    virtual TextFloater* GetTextFloater() { return nullptr; }
    // The sliders' shared "Last loaded value" label; none in the base.
    virtual LastLoadedLabel* GetLastLoadedLabel() { return nullptr; }
    // The page frame's hooks: the menu panel shown beside the pages, the on-screen keypad that a
    // press beside a popup may land on, and the tooltip of the history buttons (none in the base).
    virtual void SetMenuVisible(bool) {}
    virtual bool IsKeypadUnderPointer(WidgetWindow*) { return false; }
    virtual TextBox* GetTooltip() { return nullptr; }
    // The layer above the pages in which read-outs float over the displays; none in the base.
    virtual Box* GetFloatingLayer() { return nullptr; }
    // Opens the page registered under a URL ("/ioconfig/soundcards"); false when there is none
    // (the base has no pages).
    virtual bool NavigateToUrl(const char*) { return false; }

    bool hitTestChanged = false;
};
