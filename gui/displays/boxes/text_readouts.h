#pragma once
// The text read-outs that the widget factory makes for display parameters:
// - RdsBox: what the RDS encoder sends (programme service name, RadioText and the live text); the
//   compact form shows the programme service name alone and opens the FM transmitter page when
//   clicked. The texts come from remote-control clients: they are checked as UTF-8 first.
// - AsioInfo: the sound card's buffer granularity and the latency it gives.
// - BandpassInfo: the audio's pass band, with the transmitter's limit when one applies.
// They only display (apart from the compact RDS click). Event-loop thread only.
#include <cstdint>

#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/text.h"
#include "params/param_control.h"

class PRds;
class PAsioBufferInfo;
class PBandpassMini;
class InterfaceBase;

class RdsBox : public OrderedMultiBox {
public:
    static constexpr const char* kFmTransmitterPage = "/ioconfig/fm_transmitter";
    RdsBox(const VisualSources& sources, PRds* param, bool compact);
    ~RdsBox() override;

    void UpdateValue() override;
    void UpdateActiveState() override;
    void OnExtentChanged() override;
    // Hidden only by code or by the model, never for being empty.
    bool ComputeHidden() override;
    bool OnPress(WidgetWindow* window);

    uint8_t compact;
    TextBox* serviceText;
    OverlayBox serviceFrame;
    TextBox* radioText;
    TextBox* liveText;
    uint8_t noText = 1;
    OrderedMultiBox textColumn;
    ControlFunctionW<RdsBox> press;
    ControlFunctionW<Box> pointerMove;
    InterfaceBase* interface;
    ParamController<PRds>* controller = nullptr;  // owned as paramControl
};

// The two texts of AsioInfo for a sample period T, granularity G, processing delay P and
// buffering delay B: "%d samples" and "%.1f ms (%.1f processing + %.1f buffering)", in single
// precision, with a '.' whatever the locale.
struct AsioInfoTexts {
    char granularity[24] = {};
    char latency[256] = {};
};
AsioInfoTexts asio_info_texts(float T, int32_t G, int32_t P, float B);

class AsioInfo : public OrderedMultiBox {
public:
    AsioInfo(const VisualSources& sources, PAsioBufferInfo* param);
    ~AsioInfo() override;
    void UpdateValue() override;
    void UpdateActiveState() override;

    struct Group {
        Group(const VisualSources& sources, const char* caption, int32_t reserved);
        ~Group();
        OrderedMultiBox row;
        TextBox* caption;
        OverlayBox valueFrame;
        TextBox* value;
    };
    Group granularityGroup;
    Group latencyGroup;
    AsioInfoTexts texts;
    ParamController<PAsioBufferInfo>* controller = nullptr;  // owned as paramControl
};

// The texts of BandpassInfo: the first and second frequency ("%d Hz", each cut to 9 characters)
// and the transmitter note ("(AM: 4500 Hz)"), empty when it is not shown.
struct BandpassTexts {
    char first[10] = {};
    char second[10] = {};
    char note[16] = {};
    bool noteShown = false;
};
BandpassTexts bandpass_texts(int32_t first, int32_t second, int32_t limit, bool limitInForce, int32_t kind);

class BandpassInfo : public OverlayBox {
public:
    BandpassInfo(const VisualSources& sources, PBandpassMini* param, int orientation);
    ~BandpassInfo() override;
    void UpdateValue() override;
    void UpdateActiveState() override;

    OrderedMultiBox row;
    TextBox* first;
    IconBox* icon;
    TextBox* second;
    TextBox* note;
    BandpassTexts texts;
    ParamController<PBandpassMini>* controller = nullptr;  // owned as paramControl
};
