// The main window's side of the settings: which layout document builds its interface, the
// geometry and DPI it stores, the client size and close warning it tells the model, and the
// timing of its paints.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "gui/pages/interface.h"
#include "gui/pages/layout_reader.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "window/x11/kz_window.h"

namespace {

// The shown test of the start page: listed, in the window's view, not hidden as deprecated.
bool shown(Param* p) { return p && p->IsListedNow() && p->IsShownDespiteDeprecation(0); }

float float_value(Model* model, int32_t id, float fallback) {
    PFloat* p = model ? model->GetFloatParam(id) : nullptr;
    return p ? p->GetValue(kValueCurrent) : fallback;
}

void store_float(Model* model, int32_t id, int64_t value) {
    if (PFloat* p = model ? model->GetFloatParam(id) : nullptr) {
        if (p->SetValue(static_cast<float>(value))) {
            model->SetSettingsChanged();
            model->SignalChange(1);
        }
    }
}

}  // namespace

void MainWindow::AttachModel(Model* m) { model = m; }

void MainWindow::LoadLayout(int) {
    if (!metrics) metrics = new GuiMetrics(true);
    if (!theme) theme = new Theme();
    nlohmann::json document;
    try {
        struct stat st {};
        if (::stat("layout.json", &st) == 0) {
            std::ifstream in("layout.json");
            in >> document;
        } else {
            std::istringstream in(builtin_layout("SA.json") ? builtin_layout("SA.json") : "");
            in >> document;
        }
    } catch (const nlohmann::json::parse_error& e) {
        std::fprintf(stderr, "Error parsing structure file:\n%s\n", e.what());
    } catch (const nlohmann::json::type_error& e) {
        std::fprintf(stderr, "Type error in structure file\n%s\n", e.what());
    } catch (const nlohmann::json::other_error& e) {
        std::fprintf(stderr, "Other error in structure file\n%s\n", e.what());
    }
    FrameOptions options;
    const int32_t values[14] = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1, 0};
    for (int i = 0; i < 14; ++i) options.values[i] = values[i];
    auto ui = std::make_unique<Interface>(metrics, theme, model);
    try {
        LayoutReader reader(model, ui.get());
        reader.Build(model, ui.get(), document, options);
    } catch (const nlohmann::json::type_error& e) {
        // A document of the wrong shape: the half-built interface goes and the built-in
        // document builds a new one (which this program reads without fault).
        std::fprintf(stderr, "Type error in structure file\n%s\n", e.what());
        ui = std::make_unique<Interface>(metrics, theme, model);
        nlohmann::json builtin = nlohmann::json::parse(builtin_layout("SA.json"));
        LayoutReader reader(model, ui.get());
        reader.Build(model, ui.get(), builtin, options);
    }
    Interface* interface = ui.get();
    TakeRoot(std::move(ui));
    // The start page.
    if (!model) return;
    PInt* start = dynamic_cast<PInt*>(model->GetParam(PARAM_DISPLAY_DI_0));
    if (!start) return;
    const auto u = static_cast<int32_t>(start->GetValue(kValueCurrent));
    Param* page = model->GetParam(u);
    if (!page) return;
    if (shown(page)) {
        interface->navigation.NavigateToParam(u);
        return;
    }
    Param* account = model->GetParam(ID_OPEN_ACCOUNT);
    interface->navigation.NavigateToParam(shown(account) ? ID_OPEN_ACCOUNT : u);
}

void MainWindow::StoredGeometry(Point& position, Point& size) {
    if (!model) return;
    position = Point{static_cast<int64_t>(float_value(model, PARAM_MainWindowPos_X, -1000.0f)),
                     static_cast<int64_t>(float_value(model, PARAM_MainWindowPos_Y, -1000.0f))};
    size = Point{static_cast<int64_t>(float_value(model, PARAM_MainWindowPos_WIDTH, -1000.0f)),
                 static_cast<int64_t>(float_value(model, PARAM_MainWindowPos_HEIGHT, -1000.0f))};
}

void MainWindow::Close() { KZ_Window::Close(); }

void MainWindow::CloseRequested() {
    if (model) model->ShowCloseWarning();
}

void MainWindow::ClientSizeChanged() {
    const int32_t dpi = metrics ? metrics->dpi : 96;
    if (model) model->SetClientSize(to_96dpi_units(clientSize.x, dpi), to_96dpi_units(clientSize.y, dpi));
}

void MainWindow::Paint() {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &start);
    const double s = static_cast<double>(start.tv_sec) + start.tv_nsec * 1e-9;
    const float gap = lastPaintEnd > 0 ? static_cast<float>(s - lastPaintEnd) : 0.0f;
    KZ_Window::Paint();
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &end);
    const double e = static_cast<double>(end.tv_sec) + end.tv_nsec * 1e-9;
    const float duration = static_cast<float>(e - s);
    lastPaintEnd = e;
    if (duration >= 0 && gap >= 0) {
        timing.durations[timing.index] = duration;
        timing.gaps[timing.index] = gap;
        timing.index = (timing.index + 1) % 256;
    }
}

// Stores the window's rectangle (root coordinates) when started in the normal state.
bool MainWindow::StoredRect(Rect& r) {
    if (!Started() || !model) return false;
    r = CurrentRootRect();
    return true;
}

void MainWindow::StoreSize() {
    Rect r;
    if (!StoredRect(r)) return;
    const int64_t w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    rememberedSize = Point{w, h};
    const int32_t dpi = metrics ? metrics->dpi : 96;
    store_float(model, PARAM_MainWindowPos_WIDTH, to_96dpi_units(w, dpi));
    store_float(model, PARAM_MainWindowPos_HEIGHT, to_96dpi_units(h, dpi));
}

// The position stored is the frame's (the window manager's decoration included): the next start
// asks for the window there, which puts the frame, not the window inside it, at that place.
void MainWindow::StorePosition() {
    if (!Started() || !model) return;
    const Point at = CurrentFrameOrigin();
    if (!point_is_set(at) || at.x == kUnsetWindowCoordinate || at.y == kUnsetWindowCoordinate) return;
    // Without the window manager's state tracking a (0, 0) says nothing of where it was put.
    if (at.x == 0 && at.y == 0 && !StateTracking()) return;
    rememberedPosition = at;
    const int32_t dpi = metrics ? metrics->dpi : 96;
    store_float(model, PARAM_MainWindowPos_X, to_96dpi_units(at.x, dpi));
    store_float(model, PARAM_MainWindowPos_Y, to_96dpi_units(at.y, dpi));
}

void MainWindow::StoreDpi() {
    if (!model || !metrics) return;
    if (PDec* p = model->GetDecParam(PARAM_MainWindow_DPI)) {
        if (p->SetValue(metrics->dpi)) model->SetSettingsChanged();
    }
}
