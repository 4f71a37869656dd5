// The generated widget scripts. Lines are formatted into a scratch and collected in a 64 KiB
// buffer that goes out in pieces of just over 32 KiB.
#include "web/scripts/widget_scripts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_meter.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_slider.h"
#include "params/spectrum_displays.h"
#include "settings/declarations/help_texts.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/scripts/widget_library.h"
#include "web/server/text_escapes.h"
#include "web/server/route_guards.h"
#include "web/server/web_worker.h"

namespace {

// Hard limit of the text one ScriptBuffer holds. The constructor reserves it up front and Append
// never goes past it.
constexpr size_t kScriptLimit = 65535;
constexpr size_t kSendThreshold = 32768;
// Bounds one formatted line: Printf passes on at most 32999 characters. Longer text has to go
// through Append, as the help texts do.
constexpr size_t kLineScratch = 33000;

// The T table of /objects.js holds the numbers WebWidgetType() returns, so a kind's number here
// has to stay the same as the one returned there.
constexpr const char* kWidgetTypeLine =
    "const WIDGETTYPE = {OMITTED: 0, WAVE: 1, MPX: 2, RF: 3, PEQ: 4, DISPLAYONE: 5, DISPLAYTWO: 6, SLIDER: 7, "
    "BOOL_CHECK: 8, HEX: 9, DEC: 10, STRING: 11, ENUM: 12, BOOL_SWITCH: 13, ENUMACTION2: 14, MBBANDS: 15, "
    "BUTTON: 16, SPECTRUM: 17, ENUMACTION2A: 18, VARNOKKOEKERROR: 19, QUILLEXRECEIVER: 20, HEADER: 21, "
    "DISPLAYDBS: 22, LINK: 23, BOOL_STATUS: 24, LISTMANAGER: 25, DCWAVE: 26};\n";
// append_meter_call sends a display's scaleType as a bare number; these are the numbers the page
// has names for.
constexpr const char* kScaleTypeLine =
    "const SCALETYPE = {None: 0,   Decibel: 1,   Percent: 2,   Hertz: 3,   Integer: 4};\n";
constexpr const char* kSessionGone =
    "HTTP/1.0 409 SERVER ERROR\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-Origin: "
    "*\r\n\r\nSession is no longer active";

// The 64 KiB collecting buffer of one response.
class ScriptBuffer {
public:
    explicit ScriptBuffer(int sock_) : sock(sock_) { text.reserve(kScriptLimit); }
    // Takes only what still fits: with 65000 bytes held, 535 of another 1000 are kept and the rest
    // is dropped without a sign. The subtraction cannot wrap, since this is the only place where
    // text grows.
    void Append(const char* s, size_t n) {
        if (text.size() + n > kScriptLimit) n = kScriptLimit - text.size();
        text.append(s, n);
    }
    void Append(const char* s) { Append(s, std::strlen(s)); }
    // The format is argument 2 and the values start at 3, because the hidden this pointer counts
    // as argument 1.
    __attribute__((format(printf, 2, 3))) void Printf(const char* format, ...) {
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(scratch, sizeof scratch, format, args);
        va_end(args);
        if (n < 0) return;
        // vsnprintf returns the length the whole line would have had, even when it was cut to the
        // scratch. Without the comparison a cut line would be copied from beyond the end of the
        // scratch.
        Append(scratch, static_cast<size_t>(n) < sizeof scratch ? static_cast<size_t>(n) : sizeof scratch - 1);
    }
    // Meant for the gap between two records. The threshold is checked after a record is added, so
    // a piece runs over 32768 bytes by at most what was added since the last check.
    void SendIfFull() {
        if (text.size() > kSendThreshold) Flush();
    }
    // There is no destructor that sends the rest, so each generator has to call this after its
    // loop, and before it writes to the socket directly again.
    void Flush() {
        send_bytes(sock, text.data(), text.size());
        text.clear();
    }
    size_t Size() const { return text.size(); }

private:
    int sock;
    std::string text;
    // Part of the object, and both generators keep the object on the stack: raising kLineScratch
    // raises the stack use of the thread that answers the request.
    char scratch[kLineScratch];
};

// The common start: the session's scope (or -1 when nothing more is to be sent) and the header.
int open_script(Connection& c, SessionId& sessionId) {
    Model* m = c.server.CurrentModel();
    // Without a model, parameter set or engine, or while the server stops, nothing is written, not
    // even a status line. The generators use these pointers later without testing them again.
    if (!m || !m->GetParSet() || !m->GetParSet()->GetEngine() || c.server.StopFlag()) return -1;
    // The id is a reference, so a session made here reaches the generator, which prints it as
    // GUI_INDEX for the page to use.
    if (sessionId == 0) sessionId = c.server.NewSession();
    const int scope = c.server.SessionView(sessionId);
    if (scope < 0) {
        send_text(c.sock, kSessionGone);
        return -1;
    }
    send_text(c.sock,
              "HTTP/1.0 200 OK\r\nContent-Type: application/javascript; charset=ISO-8859-1\r\nCache-Control: "
              "hmax-age=3600\r\n\r\n");
    return scope;
}

// Both generators use this one test, so apart from the protection filter of the classic script
// they list the same parameters.
bool listed_in_scripts(const Param* p) { return p->id >= 0 && p->typeCode != TYPE_COPY; }

// Caption and value part of label 0, each escaped and quoted.
struct LabelTexts {
    char labels[204];
    char texts[204];
};

// Only the first 100 bytes of the part are used; 201 leaves two output bytes for each of them and
// a terminator. The caller's array must have 204 bytes, which also covers the two quotes.
void quote_escaped(const std::string& part, char* out) {
    char escaped[201];
    escape_js_string(part.substr(0, 100).c_str(), escaped, sizeof escaped);
    std::snprintf(out, 204, "\"%s\"", escaped);
}

// Only the first bar splits: "Gain|dB" gives "Gain" and "dB", while "a|b|c" gives "a" and "b|c". A
// null label, or one without a bar, still yields a quoted empty value, so the argument count of
// the calls does not change.
LabelTexts label_texts(Param& p, int scope) {
    const char* label = p.GetLabelText(scope, 0);
    std::string text = label ? label : "";
    const size_t bar = text.find('|');
    std::string caption = bar == std::string::npos ? text : text.substr(0, bar);
    std::string value = bar == std::string::npos ? std::string() : text.substr(bar + 1);
    if (p.typeCode == TYPE_STRING) value.clear();
    LabelTexts t;
    quote_escaped(caption, t.labels);
    quote_escaped(value, t.texts);
    return t;
}

// Writes the bare names T and F, which the classic page's script must define. In /objects.js T is
// the table of kinds, so this output does not belong there.
const char* tf(bool b) { return b ? "T" : "F"; }

// A NaN fails both comparisons and comes back unchanged.
float clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

// The room limits the escaped output, not the input. The string starts one byte larger for the
// terminator and is then cut back to the length really written; null gives an empty string.
std::string escaped_text(const char* text, size_t room) {
    std::string out(room + 1, '\0');
    escape_js_string(text ? text : "", out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The scaled-meter settings of a display (range, start, primary and secondary step).
template <class Meter>
void append_meter_call(ScriptBuffer& b, const char* name, const char* triple, const LabelTexts& t, Meter& m) {
    // The scale fields are read through the shared base, and only the style comes from the
    // concrete display type. The casts are needed because a variadic %d takes whatever is passed
    // as an int.
    const ParamScaled& s = m;
    b.Printf("%s(%s,%s,%s,%d,%d,%d,%d,%d,%d);\n", name, triple, t.labels, t.texts, static_cast<int>(m.GetStyle()),
             static_cast<int>(s.scaleType), static_cast<int>(s.range), static_cast<int>(s.start),
             static_cast<int>(s.primary_step), static_cast<int>(s.secondary_step));
}

// Writes one constructor call for a parameter. The type code picks the case, and each case that
// needs a concrete class tests its cast: a hit returns, a miss breaks out to the general AddWidget
// call at the end. A new case must follow this pattern, or its parameter gets two calls or none.
void append_call(ScriptBuffer& b, Model& model, Param& p, int scope) {
    char triple[40];
    // A link is sent as enabled and active whatever its own state is; id 12 gives "12,T,T".
    if (p.typeCode == TYPE_LINK) {
        std::snprintf(triple, sizeof triple, "%d,T,T", static_cast<int>(p.id));
    } else {
        bool e = p.active.load();
        // AddButton has no editable argument, so a button that is not included in this scope is
        // shown as such through its first flag.
        if (p.typeCode == TYPE_BUTTON) e = e && p.IsIncluded(scope);
        std::snprintf(triple, sizeof triple, "%d,%s,%s", static_cast<int>(p.id), tf(e), tf(p.IsWebActiveIn(scope)));
    }
    const LabelTexts t = label_texts(p, scope);
    const char* editable = tf(p.IsIncluded(scope));
    // Either cast gives null when the parameter's class lacks that base, so the cases below test
    // the pointer before using it.
    auto* field = dynamic_cast<ParamTextfield*>(&p);
    auto* slider = dynamic_cast<ParamSlider*>(&p);
    switch (p.typeCode) {
        case TYPE_BOOL: {
            auto* q = dynamic_cast<PBool*>(&p);
            if (!q) break;
            b.Printf("AddBool(%s,%s,%s,%s,%d,%d,%d);\n", triple, t.labels, t.texts, editable,
                     q->GetValue(kValueCurrent) ? 1 : 0, static_cast<int>(q->style), 0);
            return;
        }
        case TYPE_FLOAT:
        case TYPE_FLOATDB:
        case TYPE_FLOATINVDISP:
        case TYPE_FLOATREV:
        case TYPE_TILT: {
            if (!slider || !field) break;
            const std::string number = field->IsPassword() ? std::string() : escaped_text(field->GetFieldText(scope), 200);
            // These steps stay in force for TYPE_FLOATINVDISP and TYPE_TILT, which are not asked
            // for step sizes of their own.
            int normal = 1, drag = 1, fast = 10;
            if (p.typeCode == TYPE_FLOAT || p.typeCode == TYPE_FLOATDB || p.typeCode == TYPE_FLOATREV)
                slider->GetStepSizes(normal, drag, fast);
            b.Printf("AddSlider(%s,%s,%s,%s,\"%s\",%f,%f,%.1f,%d,%d,%d);\n", triple, t.labels, t.texts, editable,
                     number.c_str(), static_cast<double>(clamp01(slider->GetSliderPos(kValueCurrent))),
                     static_cast<double>(clamp01(slider->GetSliderPos(kValueReference))),
                     static_cast<double>(slider->GetNumberSliderPos()), normal, drag, fast);
            return;
        }
        case TYPE_INT: {
            auto* q = dynamic_cast<PInt*>(&p);
            if (!q) break;
            const std::string number = q->IsPassword() ? std::string() : escaped_text(q->GetFieldText(scope), 200);
            b.Printf("AddSlider(%s,%s,%s,%s,\"%s\",", triple, t.labels, t.texts, editable, number.c_str());
            // Both limits become double before the subtraction, so a span wider than the integer
            // type does not overflow. With limits 0 and 200, a current value of 50 gives position
            // 0.250000, and the range goes out as 200.0.
            const double minimum = static_cast<double>(q->GetMinimum());
            const double range = static_cast<double>(q->GetMaximum()) - minimum;
            // Equal limits would divide by zero, and the printed result would not be a JavaScript
            // number; the script gets undefined for both positions instead.
            if (range > 0)
                b.Printf("%f,%f", (static_cast<double>(q->GetValue(kValueCurrent)) - minimum) / range,
                         (static_cast<double>(q->GetValue(kValueReference)) - minimum) / range);
            else
                b.Append("undefined,undefined");
            b.Printf(",%.1f,1,1,1);\n", range);
            return;
        }
        case TYPE_HEX:
        case TYPE_DEC: {
            auto* q = dynamic_cast<PInt*>(&p);
            if (!q) break;
            // Widened to match the %llx and %lld formats. A value of 255 goes out as "ff" or
            // "255"; it is not padded here, the digit count travels as a separate argument.
            const long long v = static_cast<long long>(q->GetValue(kValueCurrent));
            if (p.typeCode == TYPE_HEX)
                b.Printf("AddHex(%s,%s,%s,%s,\"%llx\",%d);\n", triple, t.labels, t.texts, editable,
                         static_cast<unsigned long long>(v), q->digits);
            else
                b.Printf("AddDec(%s,%s,%s,%s,\"%lld\",%d);\n", triple, t.labels, t.texts, editable, v, q->digits);
            return;
        }
        case TYPE_PRESETS: {
            int count = 0;
            {
                // The lock covers the counting only and is released before the line is formatted.
                // Inside the loop p is a preset and hides the parameter of the same name.
                std::lock_guard<std::mutex> lock(model.Presets().mutex);
                for (const PresetInfo& p : model.Presets().presets) count += p.present ? 1 : 0;
            }
            const std::string active;  // no active configuration is named by this build
            b.Printf("AddEnumPreset(%s,%s,%s,%d,\"%s\");\n", triple, t.labels, t.texts, count, active.c_str());
            return;
        }
        case TYPE_ENUM:
        case TYPE_ENUMACTION:
        case TYPE_ENUMACTION2: {
            auto* q = dynamic_cast<PEnum*>(&p);
            if (!q) break;
            // The page gets the position of the current value in the enum's list, not the value
            // itself. The last argument tells TYPE_ENUMACTION2 from the other two.
            b.Printf("AddEnum(%s,%s,%s,%d,%d);\n", triple, t.labels, t.texts, q->IndexOfValue(q->GetValue(kValueCurrent)),
                     p.typeCode == TYPE_ENUMACTION2 ? 1 : 0);
            return;
        }
        case TYPE_SUBLEVEL:
        case TYPE_HR: b.Printf("AddHeader(%s,%s,%s);\n", triple, t.labels, t.texts); return;
        case TYPE_STRING: {
            if (!field) break;
            // A password goes out as an empty string with its flag set to T, so the page knows the
            // field without receiving its content.
            const bool password = field->IsPassword();
            // The value -1 means there is no linked id, and the script receives 0 for it.
            const int32_t linked = field->GetHashWithId();
            // At 16384 bytes the escaped text and the rest of the call stay well below the 33000
            // byte scratch, so the closing quote and bracket are not cut off.
            const std::string text = password ? std::string() : escaped_text(field->GetText(scope), 16384);
            b.Printf("AddString(%s,%s,%s,%s,%d,\"%s\",%d);\n", triple, t.labels, editable, tf(password),
                     static_cast<int>(linked == -1 ? 0 : linked), text.c_str(), field->GetMaxLen());
            return;
        }
        case TYPE_PEQ: {
            // The 2048 repeats MAX_SIZE_X_PEQ of generate_objects_js. The sizes in the wave, MPX,
            // band, RF, receiver and error cases below are literals too, so a change has to be
            // made in both functions.
            b.Printf("AddPEQ(%s,%s,%s,%d,%d);\n", triple, t.labels, t.texts, 2048, 0);
            return;
        }
        case TYPE_DISPLAYONE:
            if (auto* q = dynamic_cast<PDisplayOne*>(&p)) {
                append_meter_call(b, "AddDisplayOne", triple, t, *q);
                return;
            }
            break;
        case TYPE_DISPLAYTWO:
            if (auto* q = dynamic_cast<PDisplayTwo*>(&p)) {
                append_meter_call(b, "AddDisplayTwo", triple, t, *q);
                return;
            }
            break;
        case TYPE_DISPLAYDBS:
            if (auto* q = dynamic_cast<PDisplayDbs*>(&p)) {
                // This call carries no captions, style or scale type, which is why it does not go
                // through append_meter_call.
                const ParamScaled& s = *q;
                b.Printf("AddDisplayDbs(%s,%d,%d,%d,%d);\n", triple, static_cast<int>(s.range),
                         static_cast<int>(s.start), static_cast<int>(s.primary_step), static_cast<int>(s.secondary_step));
                return;
            }
            break;
        case TYPE_WAVE: b.Printf("AddWave(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 2048); return;
        case TYPE_DCWAVE: b.Printf("AddDcWave(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 2048); return;
        case TYPE_MPX: b.Printf("AddMpx(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 1024); return;
        case TYPE_MBBANDS: b.Printf("AddMbBands(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 1024); return;
        case TYPE_BUTTON: b.Printf("AddButton(%s,%s,%s);\n", triple, t.labels, t.texts); return;
        case TYPE_RF: b.Printf("AddRf(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 1024); return;
        case TYPE_DISPLAYTEXT: {
            if (!field) break;
            // Unlike TYPE_STRING there is no password test here: the F in the call is fixed and
            // the text is always sent.
            const std::string text = escaped_text(field->GetText(scope), 16384);
            b.Printf("AddDisplayText(%s,%s,%s,%s,F,\"%s\",%d);\n", triple, t.labels, t.texts, editable, text.c_str(),
                     field->GetMaxLen());
            return;
        }
        case TYPE_SPECTRUM: {
            // A frame count of zero or less is replaced by 64, so the constructor gets a positive
            // size.
            const int frames = spectrum_history_frames > 0 ? spectrum_history_frames : 64;
            b.Printf("AddSpectrum(%s,%s,%s,%d);\n", triple, t.labels, t.texts, frames);
            return;
        }
        case TYPE_VARNOKKOEKERROR: b.Printf("AddKoekError(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 64); return;
        case TYPE_QLXRECEIVER: b.Printf("AddQLxReceiver(%s,%s,%s,%d);\n", triple, t.labels, t.texts, 1024); return;
        case TYPE_LINK:
            if (auto* q = dynamic_cast<PLink*>(&p)) {
                const std::string url = escaped_text(q->GetUrl().c_str(), 2048);
                b.Printf("AddLink(%s,%s,%s,\"%s\",%s);\n", triple, t.labels, t.texts, url.c_str(),
                         q->GetKind() != 0 ? "true" : "false");
                return;
            }
            break;
        case TYPE_LISTMANAGER:
            if (auto* q = dynamic_cast<PListManager*>(&p)) {
                b.Printf("AddListManager(%s,%s,%s,%d,%d,%d);\n", triple, t.labels, t.texts,
                         static_cast<int>(q->GetValue(kValueCurrent)), static_cast<int>(q->GetMinimum()),
                         static_cast<int>(q->GetMaximum()));
                return;
            }
            break;
        default: break;
    }
    // Reached by type codes without a case and by parameters whose class did not match their code.
    // The line ends in a JavaScript comment, so its line break must stay, or the next call would
    // become part of the comment.
    b.Printf("AddWidget(%s,%s,%s,false,false); // No info available\n", triple, t.labels, t.texts);
}

// Assigns to a record that the constructor call has to create first, so it must follow append_call
// for the same id. Nothing is written when the flag is off or the text is null or empty.
void append_help(ScriptBuffer& b, int32_t id) {
    if (!help_flag(id)) return;
    const char* text = help_text(id);
    if (!text || !*text) return;
    b.Printf("WIDGET[%d].help = \"", static_cast<int>(id));
    // Appended directly instead of through Printf, whose scratch would cut a text of more than
    // 32999 bytes.
    const std::string escaped = escaped_text(text, 65533);
    b.Append(escaped.c_str());
    b.Append("\";\n");
}

// The band links of the multiband displays, each only where its widget is listed (a page of a
// view that may not see it has no record of it).
constexpr const char* kBandLinks =
    "if (WIDGET[2178]) { WIDGET[2178].link_nof_bands_to = 10865; WIDGET[2178].nof_bands = 9; }\n"
    "if (WIDGET[829]) { WIDGET[829].link_nof_bands_to = 10464; WIDGET[829].nof_bands = 9; }\n"
    "if (WIDGET[3193]) { WIDGET[3193].link_nof_bands_to = 10806; WIDGET[3193].nof_bands = 9; }\n"
    "if (WIDGET[254]) { WIDGET[254].link_nof_bands_to = 10035; WIDGET[254].nof_bands = 3; }\n"
    "if (WIDGET[4757]) { WIDGET[4757].link_nof_bands_to = 11115; WIDGET[4757].nof_bands = 9; }\n"
    "if (WIDGET[5089]) { WIDGET[5089].link_nof_bands_to = 11219; WIDGET[5089].nof_bands = 9; }\n";
// Sent only when neither startup.plm nor startup.vlk is set.
constexpr const char* kFullFeatureBandLinks =
    "if (WIDGET[5425]) { WIDGET[5425].link_nof_bands_to = 11333; WIDGET[5425].nof_bands = 9; }\n";

}  // namespace

// For "?123" the digits behind the question mark are parsed. A null rest or one without the mark
// gives 0, which makes open_script start a new session.
SessionId script_session_id(const char* rest) {
    if (!rest || rest[0] != '?') return 0;
    return read_session_id(rest + 1, nullptr, 0);
}

// The declarations go straight to the socket, and only the long table of kinds is collected in a
// ScriptBuffer. The order matters to the script: T must be declared before the first T[id]
// assignment runs.
void generate_objects_js(Connection& c, SessionId sessionId) {
    const int scope = open_script(c, sessionId);
    if (scope < 0) return;
    char line[128];
    // While protection is on a stream opens only for a session that logged in (route_guards.h):
    // the pages of a session that has not poll instead.
    send_text(c.sock, scope_logged_in(*c.server.CurrentModel(), scope) ? "let WEBSOCKETS_SUPPORTED = true ;\n\n"
                                                                       : "let WEBSOCKETS_SUPPORTED = false ;\n\n");
    // Quoted as a string, the id keeps all its digits; a JavaScript number is exact only up to
    // 2^53.
    std::snprintf(line, sizeof line, "let GUI_INDEX = \"%lld\";\n", sessionId);
    send_text(c.sock, line);
    // The application's own additions: the session's view (whose log-in items it shows) and
    // the salt a typed password is digested with, as the classic pages have it.
    std::snprintf(line, sizeof line, "let GUI_VIEW = %d;\n", scope);
    send_text(c.sock, line);
    {
        // One local copy supplies both parts, so they belong to the same salt. The text is built
        // in a string because two parts of up to 200 bytes each would not fit in the 128 byte
        // line.
        const PasswordSalt salt = c.server.CurrentModel()->GetPasswordSalt();
        std::string text = "let PASSWORD_SALT = [\"" + escaped_text(salt.middle.c_str(), 200) + "\", \"" +
                           escaped_text(salt.tail.c_str(), 200) + "\"];\n";
        send_text(c.sock, text.c_str());
    }
    send_text(c.sock, kWidgetTypeLine);
    send_text(c.sock, kScaleTypeLine);
    send_text(c.sock, "let WIDGETS = {};\n");
    send_text(c.sock, "let T = {};\n");
    if (c.server.StopFlag()) return;
    ScriptBuffer b(c.sock);
    b.Printf("const MAX_SIZE_X_WAVE =         %d;\n", 2048);
    b.Printf("const MAX_SIZE_X_QLXRECEIVER = %d;\n", 1024);
    b.Printf("const MAX_SIZE_X_MBBANDS =      %d;\n", 1024);
    b.Printf("const MAX_SIZE_X_PEQ =          %d;\n", 2048);
    b.Printf("const MAX_SIZE_X_RF =           %d;\n", 1024);
    b.Printf("const MAX_SIZE_X_SPECTRUM =     %d;\n", spectrum_history_frames);
    b.Printf("const MAX_SIZE_X_MPX =          %d;\n", 1024);
    b.Printf("const MAX_KOEK_ERRORS =         %d;\n", 64);
    // No protection filter here, as the table holds only ids and kinds, no values or texts. A
    // parameter 12 of kind 7 gives "T[12]=7;", and 7 is SLIDER in WIDGETTYPE.
    for (Param* p : c.server.CurrentModel()->GetParSet()->Params()) {
        if (!p || !listed_in_scripts(p)) continue;
        b.Printf("T[%d]=%d;", static_cast<int>(p->id), static_cast<int>(p->WebWidgetType()));
        b.SendIfFull();
    }
    b.Flush();
    send_text(c.sock, "\n");
}

void generate_old_objects_js(Connection& c, SessionId sessionId) {
    const int scope = open_script(c, sessionId);
    if (scope < 0) return;
    Model& model = *c.server.CurrentModel();
    char line[128];
    send_text(c.sock, scope_logged_in(model, scope) ? "var WEBSOCKETS_SUPPORTED = true ;\n\n"
                                                    : "var WEBSOCKETS_SUPPORTED = false ;\n\n");
    std::snprintf(line, sizeof line, "var GUI_INDEX = \"%lld\";\n\n", sessionId);
    send_text(c.sock, line);
    send_text(c.sock, kWidgetTypeLine);
    send_text(c.sock, kScaleTypeLine);
    // The library text ends inside an open block. The calls from the loop below fill it and the
    // "}" after the flush closes it, so the three must stay in this order.
    send_text(c.sock, kWidgetLibraryText);
    if (c.server.StopFlag()) return;
    ScriptBuffer b(c.sock);
    // While protection is on the session gets the records (values and texts) of what it may see.
    const bool protect = protection_on(model);
    for (Param* p : model.GetParSet()->Params()) {
        if (!p || !listed_in_scripts(p)) continue;
        // The scope serves as an index here; open_script's negative result has already returned
        // above.
        if (protect && !p->member[scope].load()) continue;
        append_call(b, model, *p, scope);
        append_help(b, p->id);
        b.SendIfFull();
    }
    // send_text bypasses the buffer, so the remaining calls must go out first, or the closing
    // bracket would arrive ahead of them.
    b.Flush();
    send_text(c.sock, "}\n\n");
    send_text(c.sock, kBandLinks);
    if (!model.GetParSet()->startup.plm && !model.GetParSet()->startup.vlk) send_text(c.sock, kFullFeatureBandLinks);
}
