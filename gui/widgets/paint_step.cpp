#include "gui/widgets/paint_step.h"

#include "gui/widgets/box.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

void paint_window(WidgetWindow& window, IDrawBufferBase& buffer) {
    // Style changes marked by the settings passes since the last paint: applied here, on the
    // painting thread, before anything is laid out or drawn with them.
    if (window.metrics) window.metrics->ApplyMarks();
    if (window.theme) window.theme->ApplyMarks();
    Box* root = window.Root();
    if (!root) return;
    if (window.resizePending) {
        window.resizePending = false;
        root->ApplySize(window.windowSize, false);
        buffer.Resize(window.windowSize);
        root->InvalidateRect(root->VisibleRect(), DAMAGE_FULL);
        root->NotifyHitTestChanged();
    }
    if (root->layoutLevel != 0) root->ApplySize(root->allocatedSize, true);
    root->CollectDamage(&window);
    root->DrawDamaged(&buffer);
}
