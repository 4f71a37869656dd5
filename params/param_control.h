#pragma once
// The link between one widget and the parameter it shows (and an optional second, watched
// parameter whose state changes also refresh the widget). Created, used and destroyed with
// its widget on the window's event-loop thread.
//
// ParamController<P> is the checked form that widgets hold: it yields the parameter only
// while the parameter's type code belongs to class P, so a layout that names any identifier
// for any widget never makes a widget drive a parameter of the wrong class.
#include <cstdint>
#include <initializer_list>

#include "params/control_function.h"
#include "params/param_widget.h"

class Param;

class ParamControlBase {
public:
    // Joins the parameter's controls and dependents (and the watched parameter's dependents),
    // marks them as having widgets and sets the widget's controller field.
    ParamControlBase(Param* param, ParamWidget* widget, Param* watched_param = nullptr);
    ParamControlBase(const ParamControlBase&) = delete;
    ParamControlBase& operator=(const ParamControlBase&) = delete;
    // Leaves every list it joined.
    virtual ~ParamControlBase();
    virtual Param* GetParam();

    // Pushes the complete state of the parameter into the widget (window scope): hidden
    // state, options, value, active state and the enabled state.
    void Refresh();
    // Adds the help entry to the widget's context menu when the parameter has a help text,
    // and has the model's help box reserve room for it.
    void AttachHelpText(ParamWidget* widget, VisualSources* sources);
    // Called by the widget whenever its effective visibility flips; counts the parameter's
    // live watchers.
    void SetWidgetShown(bool shown);

    ParamWidget* widget;
    Param* param;
    Param* watched_param;
    bool widget_shown = false;
    ControlFunction<Param> help_action;
    bool refreshed = false;
};

// Type codes that a controller of class P accepts. Classes of the later parameter kinds are
// only named here.
class PBool;
class PFloat;
class PFloatDb;
class PFloatInvDisp;
class PFloatRev;
class PTilt;
class PInt;
class PHex;
class PDec;
class PDisplayText;
class PEnum;
class PString;
class PPeq;
class PDisplayOne;
class PDisplayTwo;
class PDisplayDbs;
class PWave;
class PDcWave;
class PMpx;
class PPhaseRotator;
class PAzimuth;
class PMbBands;
class PBs412;
class PRds;
class PAsioBufferInfo;
class PButton;
class PResample;
class PWarning;
class PQuestion;
class PBandpassMini;
class PRf;
class PSpectrum;
class PGonio;

template <class P>
struct ControllerCodes;  // no codes for classes a widget cannot bind

#define ORLAVEX_CONTROLLER_CODES(P, ...)                                             \
    template <>                                                                      \
    struct ControllerCodes<P> {                                                      \
        static bool Accepts(int32_t code) {                                          \
            for (int32_t c : std::initializer_list<int32_t>{__VA_ARGS__})            \
                if (c == code) return true;                                          \
            return false;                                                            \
        }                                                                            \
    };

template <>
struct ControllerCodes<Param> {
    static bool Accepts(int32_t code) { return code >= 1 && code <= 53; }
};
ORLAVEX_CONTROLLER_CODES(PBool, 2)
ORLAVEX_CONTROLLER_CODES(PFloat, 3, 4, 5, 6, 7)
ORLAVEX_CONTROLLER_CODES(PFloatDb, 4)
ORLAVEX_CONTROLLER_CODES(PFloatInvDisp, 5)
ORLAVEX_CONTROLLER_CODES(PFloatRev, 6)
ORLAVEX_CONTROLLER_CODES(PTilt, 7)
ORLAVEX_CONTROLLER_CODES(PInt, 8, 9, 10, 53)
ORLAVEX_CONTROLLER_CODES(PHex, 9)
ORLAVEX_CONTROLLER_CODES(PDec, 10)
ORLAVEX_CONTROLLER_CODES(PDisplayText, 11, 46)
ORLAVEX_CONTROLLER_CODES(PEnum, 12, 13, 14)
ORLAVEX_CONTROLLER_CODES(PString, 16)
ORLAVEX_CONTROLLER_CODES(PPeq, 17)
ORLAVEX_CONTROLLER_CODES(PDisplayOne, 18)
ORLAVEX_CONTROLLER_CODES(PDisplayTwo, 19)
ORLAVEX_CONTROLLER_CODES(PDisplayDbs, 20)
ORLAVEX_CONTROLLER_CODES(PWave, 21, 23, 51)
ORLAVEX_CONTROLLER_CODES(PDcWave, 22)
ORLAVEX_CONTROLLER_CODES(PMpx, 23)
ORLAVEX_CONTROLLER_CODES(PPhaseRotator, 24)
ORLAVEX_CONTROLLER_CODES(PAzimuth, 25)
ORLAVEX_CONTROLLER_CODES(PMbBands, 26)
ORLAVEX_CONTROLLER_CODES(PBs412, 27)
ORLAVEX_CONTROLLER_CODES(PRds, 28)
ORLAVEX_CONTROLLER_CODES(PAsioBufferInfo, 29)
ORLAVEX_CONTROLLER_CODES(PButton, 30)
ORLAVEX_CONTROLLER_CODES(PResample, 32)
ORLAVEX_CONTROLLER_CODES(PWarning, 33, 34)
ORLAVEX_CONTROLLER_CODES(PQuestion, 35)
ORLAVEX_CONTROLLER_CODES(PBandpassMini, 36)
ORLAVEX_CONTROLLER_CODES(PRf, 45)
ORLAVEX_CONTROLLER_CODES(PSpectrum, 48)
ORLAVEX_CONTROLLER_CODES(PGonio, 51)
#undef ORLAVEX_CONTROLLER_CODES

// The type code of a parameter (null gives 0, which no controller accepts).
int32_t param_type_code(const Param* param);

template <class P>
class ParamController : public ParamControlBase {
public:
    ParamController(Param* param_, ParamWidget* widget_, Param* watched_ = nullptr)
        : ParamControlBase(param_, widget_, watched_) {}

    static bool AcceptsParam(const Param* p) { return p && ControllerCodes<P>::Accepts(param_type_code(p)); }
    // The bound parameter while its type code belongs to P, else null.
    Param* GetParam() override { return AcceptsParam(param) ? param : nullptr; }
    // The whole P object (its Param part converted to P), or null.
    P* GetTyped() { return AcceptsParam(param) ? static_cast<P*>(param) : nullptr; }
};
