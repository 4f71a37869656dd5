// The paint of one Expose: the model is polled, the tree laid out and drawn, the buffer shown.
// Each step's failure is recorded as the last error and the paint goes on with the next step.
#include "window/x11/kz_window.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <thread>

#include "gui/pages/interface.h"
#include "gui/widgets/box.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/thread_failure.h"
#include "settings/model.h"
#include "window/x11/draw_buffer_x11.h"
#include "window/x11/kz_window.h"
#include "window/x11/x_state.h"

namespace {

void record_failure(const char* where) {
    record_last_error(where);
    on_thread_exception();
}

void set_float(Model* model, int32_t id, int64_t value) {
    if (PFloat* p = model->GetFloatParam(id)) p->SetValue(static_cast<float>(value));
}

}  // namespace

std::recursive_mutex& KZ_Window::MessageLoopMutex() { return x_state().mutex; }

void KZ_Window::PresentBuffer() {
    XState& xs = x_state();
    const Window w = xWindow.load();
    if (!buffer || !xs.display || !w) return;
    buffer->Present(xs.display, w, DefaultGC(xs.display, xs.screen));
}

void KZ_Window::Paint() {
    XState& xs = x_state();
    painting = true;
    Box* root = Root();
    const Point minimum = root ? root->minSize : Point{0, 0};
    const int32_t dpi = metrics ? metrics->dpi : 96;
    if (model) {
        set_float(model, PARAM_ClientWidth, to_96dpi_units(minimum.x, dpi));
        set_float(model, PARAM_ClientHeight, to_96dpi_units(minimum.y, dpi));
    }
    if (started.load()) SetMinSizeHints();
    if (xs.display && xWindow.load()) {
        Window r = 0;
        int x = 0, y = 0;
        unsigned gw = 0, gh = 0, border = 0, depth = 0;
        if (!XGetGeometry(xs.display, xWindow.load(), &r, &x, &y, &gw, &gh, &border, &depth)) {
            std::fputs("XGetGeometry did not work.\n", stderr);
            gw = 600;
            gh = 400;
        }
        // The window grows to the root's minimum, but never beyond the screen.
        const Point least = WithinScreen(minimum);
        const Point g{static_cast<int64_t>(gw), static_cast<int64_t>(gh)};
        const Point target{std::max<int64_t>(g.x, least.x), std::max<int64_t>(g.y, least.y)};
        if (target != g) {
            SetClientSize(target);
        } else if (g != clientSize && g.x > 0 && g.y > 0) {
            // The server's word on the size may still be on its way to the event thread: the
            // picture is laid out at the size the window has now, never at a size not yet known.
            clientSize = g;
            relayoutNeeded = true;
            ClientSizeChanged();
        }
    }
    if (model) {
        try {
            model->prepareParSet(0);
            model->PeriodicUpdate();
        } catch (...) {
            record_failure("Processing parameter changes");
        }
    }
    try {
        ProcessPointerMotion();
        // The styles are recomputed on this thread, which paints them.
        if (metrics) {
            metrics->SetPaintingThread(std::this_thread::get_id());
            metrics->ApplyMarks();
        }
        if (theme) {
            theme->SetPaintingThread(std::this_thread::get_id());
            theme->ApplyMarks();
        }
        if (relayoutNeeded) {
            relayoutNeeded = false;
            Point laid = clientSize;
            if (root) laid = root->ApplySize(clientSize, false);
            if (buffer && (laid.x != buffer->width || laid.y != buffer->height)) {
                buffer->Resize(laid);
                if (root) root->InvalidateRect(root->LacksSurface() ? root->childrenRect : root->outerRect, DAMAGE_FULL);
            }
            if (root) root->NotifyHitTestChanged();
            leftPressOrigin = kNoPoint;
        }
        if (root && root->layoutLevel != 0) root->ApplySize(root->allocatedSize, true);
        if (auto* ui = dynamic_cast<InterfaceBase*>(root))
            if (ui->TakeRelayoutRequest() && (cursorBox || grabBox)) DispatchMessage(MSG_POINTER_MOVE);
    } catch (...) {
        record_failure("Updating widget dimensions");
    }
    try {
        if (root && buffer) {
            root->CollectDamage(this);
            root->DrawDamaged(buffer.get());
        }
    } catch (...) {
        record_failure("Drawing widgets to buffer");
    }
    if (root) {
        const Rect& o = root->outerRect;
        SetRootBox(WindowRect{static_cast<int32_t>(o.left), static_cast<int32_t>(o.right), static_cast<int32_t>(o.top),
                              static_cast<int32_t>(o.bottom)});
    } else {
        SetRootBox(WindowRect{0, static_cast<int32_t>(clientSize.x), 0, static_cast<int32_t>(clientSize.y)});
    }
    painting = false;
    paintedOnce = true;
    try {
        PresentBuffer();
        if (buffer) buffer->ClearDirty();
    } catch (...) {
        record_failure("Drawing buffer to screen");
    }
}
