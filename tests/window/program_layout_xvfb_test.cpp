// The program itself under the test program's Xvfb, its window built from a layout document: the
// built-in document, opened at the sound cards' page (the stored start page of its settings
// file), and a "layout.json" of one page in the working folder, which replaces it (and opens at
// that page also when the stored start page is one it lacks). What the server holds of the
// window (XGetImage) equals the same interface drawn into a memory draw buffer, built in this
// process from the same document over a declared model with the same values; an xdotool drag on
// the one-page document's slider moves it where the same drag moves the memory interface's
// slider, the slider stays there, and SIGTERM ends the program, which rewrites its settings
// file with the dragged value. The JACK edition, on a private JACK server, shows its running
// input synchroniser's report on the input's resampler display, and on its home page the running
// meters, scopes, multiplex spectrum and goniometer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/slider.h"
#include "gui/displays/boxes/display_boxes.h"
#include "gui/displays/boxes/mini_info.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/pages/frame/resample_rate.h"
#include "gui/pages/interface.h"
#include "gui/png_golden.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/widget_window.h"
#include "params/param.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "window/x11/kz_window.h"
#include "window/x_capture.h"
#include "window/memory_interface.h"
#include "window/program_run.h"
#include "window/x_support.h"

// Plain build only: a real window's timing, which an instrumented program does not keep.
ORLAVEX_FILE_LABELS("xvfb e2e plain");

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using xtest::WindowManager;

// The one-page document ("/": one section with a menu of the rotator's switch, start frequency
// slider and position choice) and a settings file with the rotator on and the given start page.
void write_rotator_document(const ProgramRun& run, const std::string& startPage) {
    const auto n = [](int32_t v) { return std::to_string(v); };
    run.Write("layout.json", R"({"pages": [{"page": )" + n(ID_SUBLEVEL_PHASEROTATION) +
                                 R"(, "url": "/", "pageContents": [{"section": -1, "sectionContents": [{"menu": )" +
                                 n(ID_OPEN_PR_GEN) + R"(, "menuWidgets": [{"widget": )" + n(PARAM_PhaseRotator_Enabled) +
                                 R"(}, {"widget": )" + n(PARAM_PhaseRotator_StartFreq) + R"(}, {"widget": )" +
                                 n(PARAM_PhaseRotator_EARLY) + "}]}]}]}]}");
    run.Write(".orlavex.rc", "[Orlavex Configuration]\nStartup window top=" + startPage + "\n[Phase Rotator]\nEnabled=1\n");
}

TEST(ProgramLayout, BuiltInDocumentOpensAtTheStoredSoundCardsPage) {
    SKIP_UNLESS_PLAIN_WITH_X();
    WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    ProgramRun run("builtin_layout");
    const std::string page = std::to_string(ID_SUBLEVEL_SOUNDCARDS);
    run.Write(".orlavex.rc", "[Orlavex Configuration]\nStartup window top=" + page + "\n");
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(run, id, size));

    InFolder here(run.folder);
    MemoryInterface memory;
    memory.Set(PARAM_DISPLAY_DI_0, page.c_str());
    memory.Build(size);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(memory.ui->navigation.CurrentNavigablePage(), nullptr);
    EXPECT_EQ(memory.ui->navigation.CurrentNavigablePage(), memory.ui->navigation.Find("/ioconfig/soundcards"));
    std::string first;
    EXPECT_EQ(differing_pixels(id, size, memory.Pixels(), memory.LiveMeters(), first), 0u) << first << " of " << size.x << " x " << size.y;
    EXPECT_TRUE(run.End());
}

TEST(ProgramLayout, OwnLayoutDocumentReplacesTheBuiltInOneAndTakesASliderDrag) {
    SKIP_UNLESS_PLAIN_WITH_X();
    WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    ProgramRun run("own_layout");
    // The rotator on, so that its items show (the phase effects' master switch counts as on),
    // and the document's page as the stored start page.
    const std::string page = std::to_string(ID_SUBLEVEL_PHASEROTATION);
    write_rotator_document(run, page);
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(run, id, size));

    InFolder here(run.folder);
    MemoryInterface memory;
    memory.Set(PARAM_DISPLAY_DI_0, page.c_str());
    memory.Set(PARAM_PhaseRotator_Enabled, "1");
    memory.Build(size);
    ASSERT_FALSE(HasFatalFailure());
    // Only the document's page: none of the built-in ones.
    EXPECT_EQ(memory.ui->navigation.Find("/ioconfig/soundcards"), nullptr);
    ASSERT_NE(memory.ui->navigation.Find("/"), nullptr);
    // The switch, the slider and the position choice's drop-down show (every pixel compared).
    ASSERT_NE(MemoryInterface::DropDownIn(memory.window->Root()), nullptr) << "the position choice's drop-down shows";
    std::string first;
    EXPECT_EQ(differing_pixels(id, size, memory.Pixels(), memory.LiveMeters(), first), 0u) << first << " of " << size.x << " x " << size.y;

    // The drag, on the memory interface first: it gives the expected value.
    Slider* slider = memory.SliderOf(PARAM_PhaseRotator_StartFreq);
    ASSERT_NE(slider, nullptr) << "the start frequency's slider shows";
    // Pressed on the handle (the end of the bar's filled part), dragged to the right.
    const Rect r = slider->bar.handleRect;
    const Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int64_t dx = 40;
    Param* freq = memory.model.GetParam(PARAM_PhaseRotator_StartFreq);
    const std::string before = freq->GetSettingValueText(0);
    memory.Drag(from, dx);
    const std::string expected = freq->GetSettingValueText(0);
    ASSERT_NE(expected, before);

    // The press alone, then the motion with the release right behind it, as a quick drag
    // gives them: the program has taken the press before the rest comes, and no paint comes
    // between the motion and the release.
    const auto at = [&](Point p) { return "mousemove --window " + id + " " + std::to_string(p.x) + " " + std::to_string(p.y); };
    xtest::run("xdotool " + at(from) + " sleep 0.2 mousedown 1 sleep 0.2 " + at(Point{from.x + dx, from.y}) +
               " mouseup 1");
    // The pointer rests on an empty part of the page, in the window and in memory, so that
    // nothing is hovered.
    const Point rest{size.x / 2, size.y - 10};
    xtest::run("xdotool " + at(rest));
    memory.MovePointer(rest);
    // The window shows the moved slider before the program is ended.
    EXPECT_EQ(differing_pixels(id, size, memory.Pixels(), memory.LiveMeters(), first), 0u) << first << " after the drag";
    // The slider keeps its new place while the program's update cycles carry the value on: a
    // second of captures.
    const std::vector<uint32_t> moved = memory.Pixels();
    EXPECT_FALSE(xtest::wait_until([&] {
        std::string where;
        return differing_pixels(id, size, moved, memory.LiveMeters(), where, 0) != 0;
    }, 1000)) << "the window no longer shows the moved slider";
    // SIGTERM ends the program, which rewrites its settings file with the dragged value.
    EXPECT_TRUE(run.End()) << run.Err();
    EXPECT_EQ(run.Stored("Phase Rotator", "Start frequency"), expected) << "before the drag " << before;
    EXPECT_EQ(run.Stored("Phase Rotator", "Enabled"), "1");
}

// A stored start page that the document does not have: the window opens at the document's home
// page, as the memory interface does, not at an empty page area.
TEST(ProgramLayout, OwnLayoutDocumentOpensItsHomePageForAStoredPageItLacks) {
    SKIP_UNLESS_PLAIN_WITH_X();
    WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    ProgramRun run("own_layout_other_start");
    const std::string page = std::to_string(ID_SUBLEVEL_SOUNDCARDS);
    write_rotator_document(run, page);
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(run, id, size));

    InFolder here(run.folder);
    MemoryInterface memory;
    memory.Set(PARAM_DISPLAY_DI_0, page.c_str());
    memory.Set(PARAM_PhaseRotator_Enabled, "1");
    memory.Build(size);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(memory.ui->navigation.Find("/"), nullptr);
    EXPECT_EQ(memory.ui->navigation.CurrentNavigablePage(), memory.ui->navigation.Find("/"));
    EXPECT_NE(memory.SliderOf(PARAM_PhaseRotator_StartFreq), nullptr) << "the home page's slider shows";
    std::string first;
    EXPECT_EQ(differing_pixels(id, size, memory.Pixels(), memory.LiveMeters(), first), 0u) << first << " of " << size.x << " x " << size.y;
    EXPECT_TRUE(run.End()) << run.Err();
}

// The program under the JACK edition's name: a hard link in the run's folder (the program takes
// its name from /proc/self/exe, which resolves symbolic links), a copy where no link can be made.
std::string jack_edition(const ProgramRun& run, const std::string& name = "orlavex_jack") {
    const fs::path exe = run.folder / name;
    std::error_code e;
    fs::create_hard_link(program_path(), exe, e);
    if (e) fs::copy_file(program_path(), exe, e);
    return e ? std::string() : exe.string();
}

// The shown resampler widget of a box tree, or null.
ResampleRate* resampler_in(Box* box) {
    if (!box || box->hidden) return nullptr;
    if (auto* r = dynamic_cast<ResampleRate*>(box)) return r;
    for (Box* c : box->children)
        if (ResampleRate* r = resampler_in(c)) return r;
    return nullptr;
}

// On a difference, the expected picture and the last capture go into the run's folder (kept when
// the test fails) as <name>.expected.png and <name>.window.png; the text names them.
std::string kept_pictures(const ProgramRun& run, const std::string& name, Point size, const std::vector<uint32_t>& want,
                          const std::vector<uint32_t>& screen, size_t differing) {
    if (differing == 0 || screen.size() != want.size()) return "";
    std::string text;
    for (const auto& [suffix, pixels] : {std::pair{".expected.png", &want}, std::pair{".window.png", &screen}}) {
        std::vector<uint32_t> opaque(pixels->size());
        for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = 0xFF000000u | (*pixels)[i];
        const std::string path = (run.folder / (name + suffix)).string();
        if (golden::write_png(path, opaque.data(), int(size.x), int(size.y))) text += "\n  " + path;
    }
    return text.empty() ? "" : "; the pictures:" + text;
}

// Captures the window until two captures in a row agree where compared(x, y) holds and equal want
// there (or the time is up); the number of such pixels that differ from want in the last capture,
// where they lie (the first of them and their bounding box) and the last capture. The window may
// change elsewhere meanwhile.
size_t differing_where(const std::string& id, Point size, const std::vector<uint32_t>& want,
                       const std::function<bool(int64_t, int64_t)>& compared, std::string& where, int waitMs,
                       std::vector<uint32_t>& screen) {
    auto count = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (int64_t y = 0; y < size.y; ++y)
            for (int64_t x = 0; x < size.x; ++x) {
                const size_t i = size_t(y * size.x + x);
                if (compared(x, y) && a[i] != b[i]) ++n;
            }
        return n;
    };
    std::vector<uint32_t> previous;
    screen.clear();
    xtest::wait_until([&] {
        previous.swap(screen);
        if (!capture_x_window(std::stoul(id), size.x, size.y, screen) || screen.size() != want.size()) return false;
        return previous.size() == screen.size() && count(previous, screen) == 0 && count(screen, want) == 0;
    }, waitMs);
    if (screen.size() != want.size()) {
        where = "no capture";
        return want.size();
    }
    return describe_difference(size, want, screen, compared, where);
}

// The JACK edition on a private JACK server (dummy driver) with its input synchronised to the
// output ("On", which follows even the one clock): the input's resampler display, alone on the
// document's one page, shows the running synchroniser's report. Its meters and their scales are
// drawn only while the display holds a locked report, which nothing but the audio side's report
// gives it: the program's window shows the two scales as this process draws them over a model
// whose display holds a locked report, where a display without one draws them dimmed, and every
// pixel outside the display as this process draws it. (The meters themselves show the running
// figures, which vary, as do the level meters.)
ORLAVEX_LABELS("jack");
TEST(ProgramLayout, ResamplerDisplayShowsTheRunningInputSynchroniser) {
    SKIP_UNLESS_PLAIN_WITH_X();
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    JackServer server(256, 48000);
    ASSERT_TRUE(server.Running()) << "jackd did not start";
    ProgramRun run("resampler");
    const auto n = [](int32_t v) { return std::to_string(v); };
    const std::string page = n(ID_SUBLEVEL_SOUNDCARDS_INPUT);
    run.Write("layout.json", R"({"pages": [{"page": )" + page +
                                 R"(, "url": "/", "pageContents": [{"section": -1, "sectionContents": [{"menu": )" +
                                 n(ID_ADVANCED_SYNC_INPUT_TO_OUTPUTS) + R"(, "menuWidgets": [{"widget": )" +
                                 n(PARAM_resample_view) + "}]}]}]}]}");
    run.Write(".orlavex_jack.rc", "[Orlavex Configuration]\nStartup window top=" + page +
                                      "\n[Soundcard - Input]\nSynchronize to output enabled=1\n");
    const std::string exe = jack_edition(run);
    ASSERT_FALSE(exe.empty());
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(run, id, size, exe));

    InFolder here(run.folder);
    MemoryInterface memory;
    memory.Set(PARAM_DISPLAY_DI_0, page.c_str());
    memory.Set(PARAM_sample_rate_follow_enabled, "1");
    memory.Build(size);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(resampler_in(memory.window->Root()), nullptr) << "the page shows the resampler display";
    const std::vector<uint32_t> withoutReport = memory.Pixels();
    auto* view = dynamic_cast<PResample*>(memory.model.GetParam(PARAM_resample_view));
    ASSERT_NE(view, nullptr);
    const float report[PResample::kStatusCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    view->SetStatus(true, report);
    ASSERT_TRUE(view->ApplyPendingStatus());
    memory.model.PeriodicUpdate();
    memory.Paint();
    const std::vector<uint32_t> locked = memory.Pixels();
    ResampleRate* meters = resampler_in(memory.window->Root());
    ASSERT_NE(meters, nullptr);
    const Rect widget = meters->outerRect, rateScale = meters->rateMeter.scale.outerRect,
               fillingScale = meters->fillingMeter.scale.outerRect;
    const std::vector<Rect> live = memory.LiveMeters();
    const auto compared = [&](int64_t x, int64_t y) {
        for (const Rect& r : live)
            if (inside(r, x, y)) return false;
        return !inside(widget, x, y) || inside(rateScale, x, y) || inside(fillingScale, x, y);
    };
    size_t dimmed = 0;
    for (int64_t y = 0; y < size.y; ++y)
        for (int64_t x = 0; x < size.x; ++x)
            if ((inside(rateScale, x, y) || inside(fillingScale, x, y)) &&
                withoutReport[size_t(y * size.x + x)] != locked[size_t(y * size.x + x)])
                ++dimmed;
    ASSERT_GT(dimmed, 0u) << "without a locked report the scales are drawn otherwise";

    std::string where;
    std::vector<uint32_t> screen;
    const size_t differing = differing_where(id, size, locked, compared, where, 30000, screen);
    EXPECT_EQ(differing, 0u) << where << " of " << size.x << " x " << size.y << "; the scales' places: rate "
                             << rect_text(rateScale) << ", filling " << rect_text(fillingScale) << ", the display "
                             << rect_text(widget) << kept_pictures(run, "resampler", size, locked, screen, differing)
                             << "\n" << run.Err();
    EXPECT_TRUE(run.End()) << run.Err();
}

// The JACK edition's home page ("/") on a private JACK server at 192 kHz with six playback ports,
// so that the FM output carries the multiplex: with a tone playing into the inputs, the input and
// output meters, the input and output scopes, the multiplex spectrum and the goniometer each
// look otherwise than they did while the inputs were silent. The areas are the widgets' places
// in the same interface built in this process from the same document and settings.
ORLAVEX_LABELS("jack");
TEST(ProgramLayout, HomePageShowsTheRunningMetersScopesSpectrumAndGoniometer) {
    SKIP_UNLESS_PLAIN_WITH_X();
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    constexpr int kRate = 192000;
    WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    JackServer server(1024, kRate, 6);
    ASSERT_TRUE(server.Running()) << "jackd did not start";
    ProgramRun run("overview");
    const std::string settings = "[Orlavex Configuration]\nStartup window top=" + std::to_string(ID_GLOBAL_OVERVIEW) +
                                 "\n[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n[FM Transmitter]\nEnabled=1\n";
    const std::string name = "orlavex_jack_overview";
    run.Write("." + name + ".rc", settings);
    const std::string exe = jack_edition(run, name);
    ASSERT_FALSE(exe.empty());
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(run, id, size, exe));
    JackProbe probe("overview_probe", 2, 20 * kRate);
    ASSERT_TRUE(probe.Ok());
    ASSERT_TRUE(probe.WaitForPort(name + ":in_2", 20000)) << run.Err();
    // The program links its inputs to the graph's capture ports first; the probe's come beside them.
    ASSERT_TRUE(xtest::wait_until([&] { return !port_connections(probe.Client(), name + ":in_2").empty(); }, 20000));
    ASSERT_TRUE(probe.Connect("overview_probe:src_1", name + ":in_1"));
    ASSERT_TRUE(probe.Connect("overview_probe:src_2", name + ":in_2"));

    InFolder here(run.folder);
    MemoryInterface memory;
    memory.set.ReadSettings(SettingsMap::Parse(settings), ID_SAVE_TOTALINI);
    memory.Build(size);
    ASSERT_FALSE(HasFatalFailure());
    struct Area {
        std::string what;
        Rect rect;
        size_t changed = 0;
    };
    std::vector<Area> areas;
    std::vector<ScaledMeter<PDisplayTwo, PDisplayDbs>*> meters;
    std::vector<WaveBox*> waves;
    std::vector<MpxBox*> spectra;
    std::vector<GonioBox*> gonios;
    Box* root = memory.window->Root();
    shown_of(root, meters);
    shown_of(root, waves);
    shown_of(root, spectra);
    shown_of(root, gonios);
    ASSERT_EQ(meters.size(), 2u) << "the input and output meters";
    ASSERT_GE(waves.size(), 2u) << "the input and output scopes";
    ASSERT_EQ(spectra.size(), 1u);
    ASSERT_EQ(gonios.size(), 1u);
    for (auto* m : meters) areas.push_back({"meter", m->meter.outerRect});
    for (auto* w : waves) areas.push_back({"scope", w->outerRect});
    areas.push_back({"multiplex spectrum", spectra[0]->outerRect});
    areas.push_back({"goniometer", gonios[0]->outerRect});
    for (const Area& a : areas) {
        ASSERT_FALSE(a.rect.IsEmpty()) << a.what;
        ASSERT_TRUE(a.rect.right <= size.x && a.rect.bottom <= size.y) << a.what << " lies outside the window";
    }

    // Silent inputs: the picture once two captures a quarter second apart agree in the meters and
    // scopes (the multiplex keeps its pilot and RDS moving).
    std::vector<uint32_t> silent, previous;
    const auto same_in_meters_and_scopes = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size() || a.empty()) return false;
        for (size_t k = 0; k < meters.size() + waves.size(); ++k)
            for (int64_t y = areas[k].rect.top; y < areas[k].rect.bottom; ++y)
                for (int64_t x = areas[k].rect.left; x < areas[k].rect.right; ++x)
                    if (a[size_t(y * size.x + x)] != b[size_t(y * size.x + x)]) return false;
        return true;
    };
    xtest::wait_until([&] {
        previous.swap(silent);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return capture_x_window(std::stoul(id), size.x, size.y, silent) && same_in_meters_and_scopes(previous, silent);
    }, 15000);
    ASSERT_EQ(silent.size(), size_t(size.x * size.y)) << "no capture";

    // A 1 kHz tone at -10 dBFS, the right channel a quarter period behind (the goniometer draws a
    // circle, not a line). Each area counts the pixels it changed against the silent picture; a
    // trace, a bar or a spectral line spans some tens of pixels at least.
    std::vector<std::vector<float>> tone(2, std::vector<float>(20 * kRate));
    for (int i = 0; i < 20 * kRate; ++i) {
        const double w = 2.0 * M_PI * 1000.0 * i / kRate;
        tone[0][i] = static_cast<float>(0.316 * std::sin(w));
        tone[1][i] = static_cast<float>(0.316 * std::cos(w));
    }
    probe.Play(tone);
    constexpr size_t kSeen = 50;
    std::vector<uint32_t> playing;
    const bool allChanged = xtest::wait_until([&] {
        if (!capture_x_window(std::stoul(id), size.x, size.y, playing) || playing.size() != silent.size()) return false;
        bool all = true;
        for (Area& a : areas) {
            size_t n = 0;
            for (int64_t y = a.rect.top; y < a.rect.bottom; ++y)
                for (int64_t x = a.rect.left; x < a.rect.right; ++x)
                    n += playing[size_t(y * size.x + x)] != silent[size_t(y * size.x + x)] ? 1 : 0;
            a.changed = std::max(a.changed, n);
            all = all && a.changed >= kSeen;
        }
        return all;
    }, 20000);
    std::string report;
    for (const Area& a : areas) report += a.what + " " + std::to_string(a.changed) + " pixels; ";
    EXPECT_TRUE(allChanged) << report << "\n" << run.Err();
    std::printf("%s\n", report.c_str());
    EXPECT_TRUE(run.End()) << run.Err();
}

}  // namespace
