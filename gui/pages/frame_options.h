#pragma once
// FrameOptions: what the main window's layout loading tells the layout reader, the interface and
// the top bar about the frame: fourteen numbers, then the warning and the question filters (a
// mode and a list of identifiers each; mode 0 leaves the listed ones out, any other mode builds
// only those).
#include <cstdint>
#include <vector>

struct FrameOptions {
    // Positions in values of the numbers the interface reads.
    static constexpr int kMenuMode = 0;        // 0 no menu panel, 1 before the page area, 2 after it
    static constexpr int kMeterBarScroll = 1;  // 1 lets meter bars scroll
    static constexpr int kFloatingLayer = 2;   // 1 shows the tooltip and the "Last loaded value" label
    static constexpr int kKeypad = 13;         // non-zero builds the on-screen keypad

    int32_t values[14] = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1, 0};
    int32_t firstFilterMode = 0;
    std::vector<int32_t> firstFilterIds;
    int32_t secondFilterMode = 0;
    std::vector<int32_t> secondFilterIds;

    int32_t menuMode() const { return values[kMenuMode]; }
    int32_t meterBarScroll() const { return values[kMeterBarScroll]; }
    int32_t floatingLayer() const { return values[kFloatingLayer]; }
    int32_t keypad() const { return values[kKeypad]; }
};
