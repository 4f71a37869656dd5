#pragma once
// What the settings passes may do to the window's metrics and theme: mark them for
// recomputation. The window's painting thread applies the marks at the start of its next paint,
// so the passes (on other threads) never touch styles or font faces that the painting thread
// is drawing with.
class GuiStyleMarks {
public:
    virtual ~GuiStyleMarks() = default;
    // A GUI-size setting or the DPI changed: the metrics recompute at the next paint.
    virtual void MarkMetricsDirty() {}
    // A colour setting changed: the theme recomputes at the next paint.
    virtual void MarkThemeDirty() {}
};
