// The "/json" route: remote tools read and set parameters by identifier; the reply is a JSON
// object collected in the worker's reply buffer and sent as text.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "engine/analysis/old_samples.h"
#include "params/p_float.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_popup.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_slider.h"
#include "params/value_param.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/scripts/json_request.h"
#include "web/scripts/widget_scripts.h"
#include "web/server/web_worker.h"

namespace {

constexpr size_t kTextStart = static_cast<size_t>(kReplyStartWord) * 2;
constexpr size_t kTextLimit = 524287;

// The text reply in the worker's reply buffer; the frame header goes in front of the text.
class TextReply {
public:
    explicit TextReply(Connection& c_) : c(c_), base(reinterpret_cast<uint8_t*>(c_.w.reply.data())) {}
    void Append(const char* data, size_t n) {
        while (n > 0) {
            if (fill + 1 > kTextLimit) Send(false);
            const size_t room = kTextLimit - fill;
            const size_t k = n < room ? n : room;
            std::memcpy(base + fill, data, k);
            fill += k;
            data += k;
            n -= k;
        }
    }
    void Flush() { Send(true); }

private:
    void Send(bool final) {
        uint8_t* start = base + kTextStart;
        const size_t length = fill - kTextStart;
        if (c.upgraded) {
            uint8_t header[10];
            const uint8_t first = static_cast<uint8_t>((final ? 0x80 : 0x00) | (continued ? 0x00 : 0x01));
            const int h = write_frame_header(first, length, header);
            start -= h;
            std::memcpy(start, header, static_cast<size_t>(h));
            send_bytes(c.sock, start, length + static_cast<size_t>(h));
        } else {
            send_bytes(c.sock, start, length);
        }
        continued = !final;
        fill = kTextStart;
    }
    Connection& c;
    uint8_t* base;
    size_t fill = kTextStart;
    bool continued = false;
};

// A text as the inside of a JSON string.
std::string json_escaped(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", ch);
            out += u;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// The level a waveform display shows: the largest absolute value of the 1024 samples (one per
// step of the ring) that end 1024 x round(rate / 192 kHz) + 256 steps before the write position,
// as a share of full scale. Rings that keep one sample per step hold full-scale values; the others
// keep values a step apart and are limited to the 16-bit range first.
double waveform_level(OldSamples* ring, int scope) {
    if (!ring) return 0.0;
    ring->watch.MarkRead();  // a display-only ring runs while a client reads it
    OldSamples::ReadGuard guard(*ring, scope < 0 || scope >= kOldSamplesScopes ? 0 : scope);
    const int n = guard.length();
    if (!guard.samples() || n <= 0) return 0.0;
    const int step = PWave::RingFactor(ring);
    const long long k = std::llround(PWave::RingRate(ring) / 192000.0);
    long long start = static_cast<long long>(ring->WriteIndex()) - 1024 * k - 256LL * step;
    start -= ((start % step) + step) % step;
    start %= n;
    if (start < 0) start += n;
    double peak = 0.0;
    long long at = start;
    for (int i = 0; i < 1024; ++i) {
        peak = std::max(peak, std::fabs(static_cast<double>(guard.At(static_cast<int>(at)))));
        at += step;
        while (at >= n) at -= n;
    }
    double value = step * peak;
    if (step != 1) value = std::clamp(value, -32768.0, 32767.0);
    return value / 32768.0;
}

// The kinds whose entry takes a new value (the others ignore one, or, like buttons, act by being
// read).
bool takes_value(int32_t type) {
    switch (type) {
        case TYPE_BOOL:
        case TYPE_FLOAT:
        case TYPE_FLOATDB:
        case TYPE_FLOATINVDISP:
        case TYPE_FLOATREV:
        case TYPE_TILT:
        case TYPE_INT:
        case TYPE_HEX:
        case TYPE_DEC:
        case TYPE_LISTMANAGER:
        case TYPE_ENUM:
        case TYPE_ENUMACTION:
        case TYPE_ENUMACTION2:
        case TYPE_STRING: return true;
        default: return false;
    }
}

class JsonAnswers : public JsonRequestHandler {
public:
    JsonAnswers(TextReply& reply_, Model& model_, int scope_) : reply(reply_), model(model_), scope(scope_) {}
    void Append(const char* text) override { reply.Append(text, std::strlen(text)); }
    void AnswerObject(const char* sep, const std::string& idText, const std::string* newValue) override {
        const int id = static_cast<int>(std::strtol(idText.c_str(), nullptr, 10));
        Param* p = model.GetParSet()->GetParam(id);
        if (!p) {
            Printf("%s\"%d\": \"ERROR_UNKNOWN_ID\"", sep, id);
            return;
        }
        const bool inScope = scope >= 0 && scope < kScopeCount && p->member[scope].load();
        const bool included = p->IsIncluded(scope);
        const char* v = newValue ? newValue->c_str() : nullptr;
        // What the session may not see it does not read, and what it may not change it does not
        // change (a button included in the scope is pressed by reading it).
        if ((!inScope && protection_on(model)) || (v && !included && takes_value(p->typeCode))) {
            Printf("%s\"%d\": \"ERROR_NO_RIGHTS\"", sep, id);
            return;
        }
        if (p->IsLiveDisplay()) p->RefreshFromEngine(scope, model.GetDisplayDelay(scope));
        const int enabled = p->active.load() ? 1 : 0;
        const int activeFlag = p->enabled.load() && inScope && p->IsWebActive() ? 1 : 0;
        valueError = nullptr;
        switch (p->typeCode) {
            case TYPE_BOOL:
                if (auto* q = dynamic_cast<PBool*>(p)) {
                    long long x = 0;
                    if (v && Number(v, x)) q->SetAndNotify(x != 0);
                    Entry(sep, id, enabled, activeFlag, "\"value\": \"%d\"", q->GetValue(kValueCurrent) ? 1 : 0);
                    Text(*p);
                    return;
                }
                break;
            case TYPE_FLOAT:
            case TYPE_FLOATDB:
            case TYPE_FLOATINVDISP:
            case TYPE_FLOATREV:
            case TYPE_TILT:
                if (auto* q = dynamic_cast<ValueParam<float>*>(p)) {
                    double x = 0.0;
                    if (v && Number(v, x)) Bounded(*q, static_cast<float>(x));
                    Entry(sep, id, enabled, activeFlag, "\"value\": \"%f\"",
                          static_cast<double>(q->GetValue(kValueCurrent)));
                    Text(*p);
                    return;
                }
                break;
            case TYPE_INT:
            case TYPE_HEX:
            case TYPE_DEC:
            case TYPE_LISTMANAGER:
                if (auto* q = dynamic_cast<ValueParam<int64_t>*>(p)) {
                    long long x = 0;
                    if (v && Number(v, x)) Bounded(*q, static_cast<int64_t>(x));
                    Entry(sep, id, enabled, activeFlag, "\"value\": \"%lld\"",
                          static_cast<long long>(q->GetValue(kValueCurrent)));
                    Text(*p);
                    return;
                }
                break;
            case TYPE_ENUM:
            case TYPE_ENUMACTION:
            case TYPE_ENUMACTION2:
                if (v) {
                    // A choice that moved is an operator's change like any other: the model
                    // runs its update cycle on it (the language switch is made there).
                    auto* choice = dynamic_cast<PEnum*>(p);
                    const int32_t before = choice ? choice->GetValue(kValueCurrent) : 0;
                    p->SetFromSettingText(0, v);
                    if (choice && choice->GetValue(kValueCurrent) != before) choice->NotifyUserChange();
                }
                Entry(sep, id, enabled, activeFlag, "\"value\": \"%s\"", json_escaped(p->GetSettingValueText(0).c_str()).c_str());
                Text(*p);
                return;
            case TYPE_STRING:
                if (auto* field = dynamic_cast<ParamTextfield*>(p)) {
                    if (v) field->SetFieldText(v, false);
                    const std::string text = field->IsPassword() ? std::string() : json_escaped(field->GetText(scope));
                    Entry(sep, id, enabled, activeFlag, "\"value\": \"%s\"", text.c_str());
                    Text(*p);
                    return;
                }
                break;
            case TYPE_BUTTON:
                if (auto* q = dynamic_cast<PButton*>(p)) {
                    if (included) q->Press(scope);
                    Printf("%s\"%d\": { \"enabled\": \"%d\", \"active\": \"%d\"", sep, id, enabled && included ? 1 : 0,
                           activeFlag);
                    Text(*p);
                    return;
                }
                break;
            case TYPE_DISPLAYONE:
                if (auto* q = dynamic_cast<PDisplayOne*>(p)) {
                    const MeterValues l = q->CurrentValues(scope < 0 || scope >= kScopeCount ? 0 : scope);
                    char caption[128] = {};
                    if (!q->HasCaption() || !q->CopyCaption(caption)) caption[0] = '\0';
                    Printf("%s\"%d\": { \"enabled\": \"%d\", \"active\": \"%d\", \"main\": \"%f\", \"2nd\": \"%f\", "
                           "\"limit\": \"%f\", \"gate\": \"%f\", \"median\": \"%f\", \"release_hold\": \"%f\", "
                           "\"color\": \"%d\", \"db_range\": \"%f\", \"error\": \"\", \"text\": \"",
                           sep, id, enabled, activeFlag, static_cast<double>(l.v[kActual]), static_cast<double>(l.v[kGray]),
                           static_cast<double>(l.v[kBlack]), static_cast<double>(l.v[kGate]),
                           static_cast<double>(l.v[kMedian]), static_cast<double>(l.v[kPeak]),
                           static_cast<int>(q->GetStyle()), std::fabs(static_cast<double>(q->range)));
                    const std::string text = json_escaped(caption);
                    reply.Append(text.data(), text.size());
                    Append("\" }");
                    return;
                }
                break;
            case TYPE_DISPLAYTWO:
                // A two-channel meter: the single meter's six levels for each channel, the
                // second channel's under the same names followed by "_2", and its unit text.
                if (auto* q = dynamic_cast<PDisplayTwo*>(p)) {
                    const int s = scope < 0 || scope >= kScopeCount ? 0 : scope;
                    Printf("%s\"%d\": { \"enabled\": \"%d\", \"active\": \"%d\"", sep, id, enabled, activeFlag);
                    for (int channel = 0; channel < 2; ++channel) {
                        const MeterValues l = q->CurrentValues(s, channel);
                        const char* tail = channel == 0 ? "" : "_2";
                        Printf(", \"main%s\": \"%f\", \"2nd%s\": \"%f\", \"limit%s\": \"%f\", \"gate%s\": \"%f\", "
                               "\"median%s\": \"%f\", \"release_hold%s\": \"%f\"",
                               tail, static_cast<double>(l.v[kActual]), tail, static_cast<double>(l.v[kGray]), tail,
                               static_cast<double>(l.v[kBlack]), tail, static_cast<double>(l.v[kGate]), tail,
                               static_cast<double>(l.v[kMedian]), tail, static_cast<double>(l.v[kPeak]));
                    }
                    Printf(", \"color\": \"%d\", \"db_range\": \"%f\", \"error\": \"\", \"text\": \"",
                           static_cast<int>(q->GetStyle()), std::fabs(static_cast<double>(q->range)));
                    const std::string text = json_escaped(q->UnitText().c_str());
                    reply.Append(text.data(), text.size());
                    Append("\" }");
                    return;
                }
                break;
            case TYPE_WAVE:
                if (auto* q = dynamic_cast<PWave*>(p)) {
                    const double level = waveform_level(q->Source(), scope);
                    Printf("%s\"%d\": { \"enabled\": \"%d\", \"active\": \"%d\", \"value\": \"%f\", "
                           "\"value_db\": \"%f\" }",
                           sep, id, enabled, activeFlag, level, 8.68588924 * std::log(std::max(level, 0.000001)));
                    return;
                }
                break;
            case TYPE_VARNOKKOEKERROR:
                if (auto* q = dynamic_cast<PVarnokKoekError*>(p)) {
                    long long entry = 0;
                    if (v && Number(v, entry)) q->ClearNewFlags(static_cast<int>(entry));
                    Printf("%s\"%d\": { ", sep, id);
                    bool firstEntry = true;
                    for (int e = 0; e < PVarnokKoekError::kEntries; ++e) {
                        const int32_t count = q->EntryState(e);
                        if (count == 0) continue;
                        Printf("%s\"%d\": { \"count\": %d, \"text\": \"", firstEntry ? "" : ", ", e,
                               static_cast<int>(count));
                        firstEntry = false;
                        const std::string text = json_escaped(q->EntryText(e).substr(0, PVarnokKoekError::kTextLength).c_str());
                        reply.Append(text.data(), text.size());
                        Append("\" }");
                    }
                    Append(" }");
                    return;
                }
                break;
            default: break;
        }
        Printf("%s\"%d\": \"ERROR_UNSUPPORTED_PARAMETER_TYPE\"", sep, id);
    }

private:
    __attribute__((format(printf, 2, 3))) void Printf(const char* format, ...) {
        char line[1024];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n > 0) reply.Append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    }
    template <class V>
    void Entry(const char* sep, int id, int enabled, int activeFlag, const char* valueFormat, V value) {
        Printf("%s\"%d\": { \"enabled\": \"%d\", \"active\": \"%d\", ", sep, id, enabled, activeFlag);
        Printf(valueFormat, value);
    }
    // The label text, what became of a value that was sent (when it could not be taken as it
    // was) and the closing brace of an entry.
    void Text(Param& p) {
        const std::string text = json_escaped(p.GetLabelText(scope, 0));
        Append(", \"text\": \"");
        reply.Append(text.data(), text.size());
        Append("\"");
        if (valueError) Printf(", \"error\": \"%s\"", valueError);
        Append(" }");
    }
    // A number sent as a new value: the whole text must be one (blanks around it allowed).
    template <class N>
    bool Number(const char* text, N& out) {
        char* end = nullptr;
        errno = 0;
        if constexpr (std::is_floating_point_v<N>)
            out = std::strtod(text, &end);
        else
            out = std::strtoll(text, &end, 10);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        const bool number = end && end != text && *end == '\0' && errno == 0 &&
                            (!std::is_floating_point_v<N> || std::isfinite(static_cast<double>(out)));
        if (!number) valueError = "VALUE_NOT_A_NUMBER";
        return number;
    }
    // A new number brought within the item's bounds, as a settings file's value is.
    template <class T>
    void Bounded(ValueParam<T>& q, T x) {
        if (q.BoundValue(0, x)) valueError = "VALUE_OUT_OF_RANGE_CLAMPED";
        q.SetAndNotify(x);
    }
    static bool protection_on(Model& m) {
        Common* engine = m.GetParSet()->GetEngine();
        return engine && engine->passwordProtectionOn.Old();
    }

    TextReply& reply;
    Model& model;
    int scope;
    const char* valueError = nullptr;
};

}  // namespace

void route_json(Connection& c, const char* rest) {
    route_session_request(c, rest,
                          "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n\r\n",
                          [&c](Model& m, int scope, WebSession*, const char* items) {
                              std::string request(items);
                              url_decode_in_place(request.data());
                              TextReply reply(c);
                              JsonAnswers answers(reply, m, scope);
                              parse_json_request(request.c_str(), answers);
                              reply.Flush();
                              if (m.IsSettingsChanged()) m.UpdateParSet();
                          });
}
