#include "gui/widgets/paint_step.h"

#include "gui/widgets/box.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/widget_window.h"

void paint_window(WidgetWindow& window, IDrawBufferBase& buffer) {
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
