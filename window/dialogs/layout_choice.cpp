// The main window's side of the settings: which layout document builds its interface, the
// geometry and DPI it stores, the client size and close warning it tells the model, and the
// timing of its paints.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Where the parser stopped in text, as an engineer finds it in an editor: "line 3, column 7"
// (the parser's byte count starts at 1), and what it found there.
std::string parse_problem(const std::string& text, const nlohmann::json::parse_error& e) {
    const size_t at = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    std::string what = e.what();
    // The library's own text after its position: what it expected.
    if (const size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1) + ": " + what;
}

}  // namespace

void MainWindow::AttachModel(Model* m) { model = m; }

void MainWindow::LoadLayout(int) {
    if (!metrics) metrics = new GuiMetrics(true);
    if (!theme) theme = new Theme();
    const char* builtin = builtin_layout("SA.json") ? builtin_layout("SA.json") : "";
    nlohmann::json document;
    // What kept the working folder's layout.json from building the interface; empty when it did
    // (or there is none).
    std::string problem;
    struct stat st {};
    const bool own = ::stat("layout.json", &st) == 0;
    // A file that cannot be opened reads as empty, and so ends in the parse error.
    const std::string text = own ? file_text("layout.json") : std::string(builtin);
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        std::fprintf(stderr, "Error parsing structure file:\n%s\n", e.what());
        problem = parse_problem(text, e);
    } catch (const nlohmann::json::type_error& e) {
        std::fprintf(stderr, "Type error in structure file\n%s\n", e.what());
        problem = "it is not a layout document";
    } catch (const nlohmann::json::other_error& e) {
        std::fprintf(stderr, "Other error in structure file\n%s\n", e.what());
        problem = "it is not a layout document";
    }
    FrameOptions options;
    const int32_t values[14] = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1, 0};
    for (int i = 0; i < 14; ++i) options.values[i] = values[i];
    auto ui = std::make_unique<Interface>(metrics, theme, model);
    if (problem.empty()) {
        try {
            LayoutReader reader(model, ui.get());
            reader.Build(model, ui.get(), document, options);
        } catch (const nlohmann::json::type_error& e) {
            // A document of the wrong shape: the half-built interface goes.
            std::fprintf(stderr, "Type error in structure file\n%s\n", e.what());
            problem = std::string("an entry is of the wrong kind (") + e.what() + ")";
            ui = std::make_unique<Interface>(metrics, theme, model);
        }
    }
    if (!problem.empty()) {
        // The built-in document builds the interface (this program reads it without fault), and
        // the window says why above the pages.
        LayoutReader reader(model, ui.get());
        reader.Build(model, ui.get(), nlohmann::json::parse(builtin), options);
        const std::string warning = "layout.json could not be read: " + problem + "; the built-in layout is shown";
        std::fprintf(stderr, "%s\n", warning.c_str());
        ui->ShowDocumentWarning(warning);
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
