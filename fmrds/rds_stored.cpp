// The stored RDS settings: getters, setters that store and push into the live encoder, the list
// parsers and the reapplication of stored values after remote control.
#include <cmath>
#include <cstring>

#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"

namespace {

// Copies text into a field of size bytes, cut to size - 1 characters and terminated.
void store_text(char* field, size_t size, const char* text) {
    size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text ? text : "", n);
    field[n] = 0;
}

void copy_text(char* out, const char* field, int size) {
    size_t n = strnlen(field, static_cast<size_t>(size));
    std::memcpy(out, field, n);
    out[n] = 0;
}

bool is_separator(char c) { return c == 0 || c == ' ' || c == ',' || c == ':' || c == ';'; }

constexpr int kAfMethodA = 4;

}  // namespace

int parse_af_frequency_list(const char* text, int* out, int capacity) {
    int count = 0;
    int whole = 0, fraction = 0, fractionDigits = 0;
    bool digits = false, point = false;
    for (int i = 0;; ++i) {
        const char c = text ? text[i] : 0;
        if (is_separator(c)) {
            if (digits) {
                if (count + 1 >= capacity) return ~i;
                out[count++] = whole * 10 + fraction;
            }
            whole = fraction = fractionDigits = 0;
            digits = point = false;
            if (c == 0) return count;
            continue;
        }
        if (c == '.') {
            if (!digits) continue;  // a point before the first digit is skipped
            if (point) return ~i;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return ~i;
        if (point) {
            if (++fractionDigits > 1) return ~i;
            fraction = c - '0';
        } else {
            // Digits past a sane frequency only keep it out of range; stay clear of overflow.
            if (whole < 10000000) whole = whole * 10 + (c - '0');
        }
        digits = true;
    }
}

int parse_group_type_list(const char* text, int* out, int capacity, bool allowSlash) {
    int count = 0;
    int number = 0;
    bool digits = false, pending = false;
    for (int i = 0;; ++i) {
        const char c = text ? text[i] : 0;
        if (c == 0 || c == ' ' || c == ',' || c == ':') {
            if (digits) return ~i;  // a token without its letter
            pending = false;
            if (c == 0) return count;
            continue;
        }
        if (c == '/') {
            if (!allowSlash || digits) return ~i;
            pending = false;
            if (count + 1 >= capacity) return ~i;
            out[count++] = -1;
            continue;
        }
        if (c >= '0' && c <= '9') {
            if (pending) return ~i;
            if (number < 1000) number = number * 10 + (c - '0');
            digits = true;
            continue;
        }
        if (c == 'A' || c == 'a' || c == 'B' || c == 'b') {
            if (!digits) return ~i;
            int value = 2 * number + ((c == 'B' || c == 'b') ? 1 : 0);
            if (value >= 32) return ~i;
            if (count + 1 >= capacity) return ~i;
            out[count++] = value;
            number = 0;
            digits = false;
            pending = true;  // the token is complete; only a separator or "/" may follow
            continue;
        }
        return ~i;
    }
}

void RdsSettings::ResetStored() {
    {
        std::lock_guard<std::mutex> lock(textLock);
        psText[0] = radioText[0] = ptynText[0] = 0;
        groupSequence[0] = extendedGroupSequence[0] = 0;
        for (auto& s : eonPs) s[0] = 0;
        for (auto& s : eonAfText) s[0] = 0;
        for (auto& list : afBText)
            for (auto& s : list) s[0] = 0;
    }
    radioTextEnabled = 1;
    clockTimeEnabled = 1;
    ptynEnabled = 0;
    pin = -1;
    taTimeout = kRdsFactoryTaTimeout;
    taTimeoutOn = 0;
    afMethod = 0;
    afBTuning = -1;
    pi = 0xFFFF;
    diStereo = 1;
    diArtificialHead = 0;
    diCompressed = 1;
    diDynamicPty = 0;
    ta = 0;
    tp = 0;
    ms = 1;
    pty = 0;
    for (auto& a : af) a = -1;
    groupSequenceOn = 0;
    eonOn = 0;
    eonFilterPsn = 0;
    for (int i = 0; i < kRdsEonSlots; ++i) {
        eonEnabled[i] = 0;
        eonPsn[i] = -1;
        eonPi[i] = 0;
        eonPty[i] = 0;
        eonPin[i] = 0;
        eonTa[i] = 0;
        eonTp[i] = 0;
        eonLinkage[i] = 0;
        eonLinkageOn[i] = 1;
        eon14bBurstOn[i] = 1;
        eonPinOn[i] = 1;
    }
    for (auto& half : afBFlags)
        for (auto& f : half) f = 0;
}

// ---- getters ----

void RdsSettings::GetPsText(char* out) const {
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, psText, kRdsTextField);
}

void RdsSettings::GetRadioText(char* out) const {
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, radioText, kRdsTextField);
}

void RdsSettings::GetPtynText(char* out) const {
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, ptynText, kRdsTextField);
}

void RdsSettings::GetGroupSequence(char* out) const {
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, groupSequence, kRdsSequenceField);
}

void RdsSettings::GetExtendedGroupSequence(char* out) const {
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, extendedGroupSequence, kRdsSequenceField);
}

void RdsSettings::GetEonPs(int i, char* out) const {
    out[0] = 0;
    if (i < 0 || i >= kRdsEonSlots) return;
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, eonPs[i], 8);
}

void RdsSettings::GetEonAfText(int i, char* out) const {
    out[0] = 0;
    if (i < 0 || i >= kRdsEonSlots) return;
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, eonAfText[i], kRdsEonAfField);
}

int RdsSettings::GetAfBFlag(int half, int code) const {
    if (half < 0 || half > 1 || code < 0 || code >= kRdsAfBCodes) return 0;
    return afBFlags[half][code];
}

void RdsSettings::GetAfBListText(int list, int which, char* out) const {
    if (which < 0 || which > 2 || list < 0 || list >= kRdsAfBListTexts) return;
    std::lock_guard<std::mutex> lock(textLock);
    copy_text(out, afBText[list][which], kRdsAfBTextField);
}

int RdsSettings::GetDecodeLatin() const { return rds && rds->sources[GroupPs] ? rds->sources[GroupPs]->convert.load() : 0; }

bool RdsSettings::IsTaTimeoutRunning() const { return rds && rds->taCountdown > 0; }

int RdsSettings::GetLivePi() const { return rds && rds->sources[GroupPs] ? rds->sources[GroupPs]->pi.load() : 0; }

void RdsSettings::GetLivePs(char* out, int* length, int* changed) {
    out[0] = 0;
    int n = rds ? rds->GetLiveText(GroupPs, out, changed) : 0;
    if (length) *length = n;
}

void RdsSettings::GetLiveRadioText(char* out, int* length, int* changed) {
    out[0] = 0;
    int n = rds ? rds->GetLiveText(GroupRadioText, out, changed) : 0;
    if (length) *length = n;
}

void RdsSettings::GetLiveText(char* out, int* length, int* changed) {
    out[0] = 0;
    int n = 0;
    RdsGroupSource* s = rds ? rds->sources[GroupClockTime] : nullptr;
    if (s) {
        if (changed) *changed = s->descriptionChanged.exchange(0);
        n = s->description.Read(out);
    }
    if (length) *length = n;
}

// ---- setters: the main programme ----

void RdsSettings::SetPsText(const char* text, int restartFlag, int remote) {
    if (!remote) {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(psText, sizeof psText, text);
    }
    if (rds) rds->SetText(GroupPs, text, restartFlag, 0);
}

void RdsSettings::SetRadioText(const char* text, int restartFlag, int remote, int mode) {
    if (!remote) {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(radioText, sizeof radioText, text);
    }
    if (rds) rds->SetText(GroupRadioText, text, restartFlag, mode);
}

void RdsSettings::SetPtynText(const char* text, int remote) {
    if (!remote) {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(ptynText, sizeof ptynText, text);
    }
    if (rds) rds->SetText(GroupPtyn, text, 0, 0);
}

#define RDS_STORE(field, value) \
    if (!remote) field = value;

void RdsSettings::SetRadioTextEnabled(int flag, int remote) {
    RDS_STORE(radioTextEnabled, flag ? 1 : 0)
    if (rds) rds->SetRadioTextOn(flag);
}

void RdsSettings::SetClockTimeEnabled(int flag, int remote) {
    RDS_STORE(clockTimeEnabled, flag ? 1 : 0)
    if (rds) rds->SetClockTimeOn(flag);
}

void RdsSettings::SetPtynEnabled(int flag, int remote) {
    RDS_STORE(ptynEnabled, flag ? 1 : 0)
    if (rds) rds->SetPtynOn(flag);
}

void RdsSettings::SetTaTimeout(int remote, float seconds) {
    // A timeout that is no number (a damaged settings file) would count down for an undefined
    // time: the factory timeout takes its place, stored and live.
    if (std::isnan(seconds)) seconds = kRdsFactoryTaTimeout;
    RDS_STORE(taTimeout, seconds)
    if (rds) rds->SetTaTimeout(seconds);
}

void RdsSettings::SetTaTimeoutOn(int flag, int remote) {
    RDS_STORE(taTimeoutOn, flag ? 1 : 0)
    if (rds) rds->SetTaTimeoutOn(flag);
}

void RdsSettings::SetPi(int value, int remote) {
    RDS_STORE(pi, value)
    if (rds) rds->SetPi(value);
}

void RdsSettings::SetPty(int value, int remote) {
    RDS_STORE(pty, value)
    if (rds) rds->SetPty(value);
}

void RdsSettings::SetTp(int flag, int remote) {
    RDS_STORE(tp, flag ? 1 : 0)
    if (rds) rds->SetTp(flag);
}

void RdsSettings::SetMusic(int flag, int remote) {
    RDS_STORE(ms, flag ? 1 : 0)
    if (rds) rds->SetMs(flag);
}

void RdsSettings::SetStereo(int flag, int remote) {
    RDS_STORE(diStereo, flag ? 1 : 0)
    if (rds) rds->SetDiStereo(flag);
}

void RdsSettings::SetArtificialHead(int flag, int remote) {
    RDS_STORE(diArtificialHead, flag ? 1 : 0)
    if (rds) rds->SetDiArtificialHead(flag);
}

void RdsSettings::SetCompressed(int flag, int remote) {
    RDS_STORE(diCompressed, flag ? 1 : 0)
    if (rds) rds->SetDiCompressed(flag);
}

void RdsSettings::SetDynamicPty(int flag, int remote) {
    RDS_STORE(diDynamicPty, flag ? 1 : 0)
    if (rds) rds->SetDiDynamicPty(flag);
}

void RdsSettings::SetTa(int flag, int remote) {
    RDS_STORE(ta, flag ? 1 : 0)
    if (rds) rds->SetTa(flag, nullptr);
}

void RdsSettings::SetPin(int value, int remote) {
    RDS_STORE(pin, value)
    if (rds) rds->SetPin(value);
}

void RdsSettings::SetAfEntryA(int index, int code, int remote) {
    if (index < 0 || index >= 25) return;
    RDS_STORE(af[index], code)
    if (rds) rds->SetAf(index, code);
}

void RdsSettings::SetAfMethod(int method, int remote) {
    RDS_STORE(afMethod, method)
    if (rds) rds->SetAfMethod(method);
}

void RdsSettings::SetAfBTuningFrequency(int code, int remote) {
    RDS_STORE(afBTuning, code)
    if (rds) rds->SetAfBTuning(0, code);
}

void RdsSettings::SetAfBFlag(int half, int code, int flag, int remote) {
    if (half < 0 || half > 1 || code < 0 || code >= kRdsAfBCodes) return;
    RDS_STORE(afBFlags[half][code], flag ? 1 : 0)
    if (rds) rds->SetAfBFlag(0, half, code, flag);
}

#undef RDS_STORE

void RdsSettings::SetAfBListText(int list, int which, const char* text) {
    if (which < 0 || which > 2 || list < 0 || list >= kRdsAfBListTexts) return;
    char copy[kRdsAfBTextField + 1];
    {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(afBText[list][which], sizeof copy, text);
        std::memcpy(copy, afBText[list][which], sizeof copy);
    }
    if (!rds) return;
    int values[220];
    const int encoderList = list + 1;
    if (which == 0) {
        int n = parse_af_frequency_list(copy, values, 220);
        int code = n == 1 && values[0] >= 876 && values[0] <= 1079 ? values[0] - 875 : -1;
        rds->SetAfBTuning(encoderList, code);
        return;
    }
    const int half = which - 1;
    for (int code = 0; code < kRdsAfBCodes - 1; ++code) rds->SetAfBFlag(encoderList, half, code, 0);
    int n = parse_af_frequency_list(copy, values, 220);
    for (int i = 0; i < n; ++i)
        if (values[i] >= 875 && values[i] <= 1079) rds->SetAfBFlag(encoderList, half, values[i] - 875, 1);
}

void RdsSettings::SetGroupSequenceEnabled(int flag) {
    groupSequenceOn = flag ? 1 : 0;
    if (rds) rds->SetGroupSequenceOn(flag);
}

void RdsSettings::SetGroupSequence(const char* text) {
    char copy[kRdsSequenceField + 1];
    {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(groupSequence, sizeof copy, text);
        std::memcpy(copy, groupSequence, sizeof copy);
    }
    if (!rds) return;
    int codes[kRdsSequenceField];
    int n = parse_group_type_list(copy, codes, kRdsSequenceField, false);
    rds->SetGroupSequence(codes, n > 0 ? n : 0);
}

void RdsSettings::SetExtendedGroupSequence(const char* text) {
    char copy[kRdsSequenceField + 1];
    {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(extendedGroupSequence, sizeof copy, text);
        std::memcpy(copy, extendedGroupSequence, sizeof copy);
    }
    if (!rds) return;
    int entries[kRdsGroupCodes];
    int n = parse_group_type_list(copy, entries, kRdsGroupCodes, true);
    int lists[kRdsGroupCodes][kRdsGroupCodes];
    int lengths[kRdsGroupCodes] = {};
    int current = -1;
    for (int i = 0; i < n; ++i) {
        if (entries[i] < 0) {
            current = -1;
        } else if (current < 0) {
            current = entries[i];
            lengths[current] = 0;
        } else if (lengths[current] < kRdsGroupCodes) {
            lists[current][lengths[current]++] = entries[i];
        }
    }
    for (int code = 0; code < kRdsGroupCodes; ++code) rds->SetGroupSubstitution(code, lists[code], lengths[code]);
}

// ---- other networks ----

void RdsSettings::SetEonPsnSelectionOn(int flag) {
    eonOn = flag ? 1 : 0;
    if (rds) rds->SetEonEnabled(flag);
}

void RdsSettings::SetEonFilterPsn(int flag) {
    eonFilterPsn = flag ? 1 : 0;
    if (rds) rds->SetEonSlotsOnly(flag);
}

void RdsSettings::SetEonEnabled(int slot, int flag) {
    if (slot < 0 || slot >= kRdsEonSlots) return;
    eonEnabled[slot] = flag ? 1 : 0;
    if (rds) rds->SetEonSlotEnabled(slot, flag);
}

#define RDS_EON_SLOT()                              \
    if (slot < 0 || slot >= kRdsEonSlots) return;

void RdsSettings::SetEonPi(int slot, int value) {
    RDS_EON_SLOT()
    eonPi[slot] = value;
    if (rds) rds->SetEonPi(0, slot, value);
}

void RdsSettings::SetEonPty(int slot, int value) {
    RDS_EON_SLOT()
    eonPty[slot] = value;
    if (rds) rds->SetEonPty(0, slot, value);
}

void RdsSettings::SetEonTp(int slot, int value) {
    RDS_EON_SLOT()
    eonTp[slot] = value ? 1 : 0;
    if (rds) rds->SetEonTp(0, slot, value);
}

void RdsSettings::SetEonTa(int slot, int value) {
    RDS_EON_SLOT()
    eonTa[slot] = value ? 1 : 0;
    if (rds) rds->SetEonTa(0, slot, value);
}

void RdsSettings::SetEonPin(int slot, int value) {
    RDS_EON_SLOT()
    eonPin[slot] = value;
    if (rds) rds->SetEonPin(0, slot, value);
}

void RdsSettings::SetEonLinkage(int slot, int value) {
    RDS_EON_SLOT()
    eonLinkage[slot] = value;
    if (rds) rds->SetEonLinkage(0, slot, value);
}

void RdsSettings::SetEonPs(int slot, const char* text) {
    RDS_EON_SLOT()
    char copy[9];
    {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(eonPs[slot], 9, text);
        std::memcpy(copy, eonPs[slot], sizeof copy);
    }
    if (rds) rds->SetEonPs(0, slot, copy);
}

void RdsSettings::SetEonPinOn(int slot, int flag) {
    RDS_EON_SLOT()
    eonPinOn[slot] = flag ? 1 : 0;
    if (rds) rds->SetEonPinOn(0, slot, flag);
}

void RdsSettings::SetEon14bBurstOn(int slot, int flag) {
    RDS_EON_SLOT()
    eon14bBurstOn[slot] = flag ? 1 : 0;
    if (rds) rds->SetEonTaSwitching(0, slot, flag);
}

void RdsSettings::SetEonLinkageOn(int slot, int flag) {
    RDS_EON_SLOT()
    eonLinkageOn[slot] = flag ? 1 : 0;
    if (rds) rds->SetEonLinkageOn(0, slot, flag);
}

void RdsSettings::SetEonAfText(int slot, const char* text) {
    RDS_EON_SLOT()
    {
        std::lock_guard<std::mutex> lock(textLock);
        store_text(eonAfText[slot], kRdsEonAfField + 1, text);
    }
    ApplyEonAfText(slot);
}

#undef RDS_EON_SLOT

int RdsSettings::ApplyEonAfText(int slot) {
    if (slot < 0 || slot >= kRdsEonSlots) return 0;
    char copy[kRdsEonAfField + 1];
    {
        std::lock_guard<std::mutex> lock(textLock);
        std::memcpy(copy, eonAfText[slot], sizeof copy);
    }
    static thread_local int numbers[1024];
    int n = parse_af_frequency_list(copy, numbers, 1024);
    if (rds) rds->SetEonAfCount(0, slot, 0);
    if (n <= 0) return n;
    auto frequency = [](int v) { return v >= 875 && v <= 1079; };
    int items = 0;
    int i = 0;
    while (i < n) {
        const int number = numbers[i++];
        if (number == 40) {
            int codes[25];
            int count = 0;
            while (i < n && frequency(numbers[i])) {
                if (count >= 25) return -3074;
                codes[count++] = numbers[i++] - 875;
            }
            if (rds) rds->SetEonAfItem(0, slot, items, kAfMethodA, 224 + count, count > 0 ? codes[0] : 205);
            ++items;
            for (int k = 1; k < count; k += 2) {
                if (rds) rds->SetEonAfItem(0, slot, items, kAfMethodA, codes[k], k + 1 < count ? codes[k + 1] : 205);
                ++items;
            }
        } else if (number == 50 || number == 60 || number == 70 || number == 80 || number == 90) {
            if (i + 1 >= n) return -3073;
            if (!frequency(numbers[i]) || !frequency(numbers[i + 1])) return -3075;
            if (rds) rds->SetEonAfItem(0, slot, items, number / 10, numbers[i] - 875, numbers[i + 1] - 875);
            ++items;
            i += 2;
        } else {
            return -3074;
        }
    }
    if (rds) rds->SetEonAfCount(0, slot, items);
    return n;
}

void RdsSettings::FillEonEntry(int slot, int addressing, int index) {
    if (!rds) return;
    char ps[9];
    {
        std::lock_guard<std::mutex> lock(textLock);
        std::memcpy(ps, eonPs[slot], sizeof ps);
    }
    rds->SetEonPs(addressing, index, ps);
    rds->SetEonPi(addressing, index, eonPi[slot]);
    rds->SetEonTp(addressing, index, eonTp[slot]);
    rds->SetEonTa(addressing, index, eonTa[slot]);
    rds->SetEonPty(addressing, index, eonPty[slot]);
    rds->SetEonPin(addressing, index, eonPin[slot]);
    rds->SetEonAfCount(addressing, index, 0);
    rds->SetEonLinkage(addressing, index, eonLinkage[slot]);
}

void RdsSettings::SetEonPsn(int slot, int psn, int remote) {
    if (slot < 0 || slot >= kRdsEonSlots) return;
    if (remote) {
        if (rds) rds->SetEonSlotEntry(slot, psn);
        return;
    }
    const int oldPsn = eonPsn[slot];
    eonPsn[slot] = psn;
    const int oldEntry = oldPsn == -1 ? 256 + slot : oldPsn;
    if (!rds) return;
    rds->SetEonSlotEntry(slot, psn);
    int other = -1;
    for (int j = kRdsEonSlots - 1; j >= 0; --j)
        if (j != slot && oldPsn != -1 && eonPsn[j] == oldPsn) {
            other = j;
            break;
        }
    if (other < 0) {
        rds->SetEonPs(1, oldEntry, "");
        rds->SetEonPi(1, oldEntry, -1);
        rds->SetEonTp(1, oldEntry, 0);
        rds->SetEonTa(1, oldEntry, 0);
        rds->SetEonPty(1, oldEntry, -1);
        rds->SetEonPin(1, oldEntry, 0);
        rds->SetEonAfCount(1, oldEntry, 0);
        rds->SetEonLinkage(1, oldEntry, 0);
    } else {
        // The other slot maps to the old entry: its values fill it again.
        FillEonEntry(other, 0, other);
        ApplyEonAfText(other);
    }
    FillEonEntry(slot, 0, slot);
    ApplyEonAfText(slot);
}

void RdsSettings::SetEonPiRemote(int psn, int value) {
    if (rds) rds->SetEonPi(1, psn, value);
}
void RdsSettings::SetEonPtyRemote(int psn, int value) {
    if (rds) rds->SetEonPty(1, psn, value);
}
void RdsSettings::SetEonTpRemote(int psn, int value) {
    if (rds) rds->SetEonTp(1, psn, value);
}
void RdsSettings::SetEonTaRemote(int psn, int value) {
    if (rds) rds->SetEonTa(1, psn, value);
}
void RdsSettings::SetEonPinRemote(int psn, int value) {
    if (rds) rds->SetEonPin(1, psn, value);
}
void RdsSettings::SetEonPsRemote(int psn, const char* text) {
    if (rds) rds->SetEonPs(1, psn, text);
}
void RdsSettings::SetEonLinkageRemote(int psn, int /*actuator: bit 15 of the word*/, int linkage) {
    if (rds) rds->SetEonLinkage(1, psn, linkage);
}
void RdsSettings::SetEonFlagsRemote(int psn, int ps, int afFlag, int linkage, int ptyFlag, int pinFlag,
                                    int taSwitching) {
    if (rds) rds->SetEonSendFlags(psn, ps, afFlag, linkage, ptyFlag, pinFlag, taSwitching);
}

// ---- never stored ----

void RdsSettings::SetLinkageActuator(int flag) {
    if (!rds) return;
    RdsGroupSource* s = rds->sources[GroupProgrammeItem];
    if (s && s->linkageActuator != (flag ? 1 : 0)) s->fastRepeat = 4;
    rds->SetLinkageActuator(flag);
}

void RdsSettings::SetSlowLabellingCode(int variant, int code) {
    if (rds) rds->SetSlowLabel(variant, code);
}

void RdsSettings::SetClockTime(int fixedTestTime, int localOffset, double difference) {
    if (rds) rds->SetClockTimeMode(1, fixedTestTime, localOffset, difference);
}

void RdsSettings::SetRemoteAfActive(int flag) {
    if (rds) rds->SetRawAf(flag);
}

void RdsSettings::SetAfEntry(int index, int code) {
    if (index < 0 || index >= kRdsRemoteAfBytes) return;
    if (rds) rds->SetRawAfByte(index, code);
}

void RdsSettings::ConfigureOda(int groupType, int aid, int kind, int message) {
    if (rds) rds->QueueFreeGroup(3, 0, kind, groupType, message, aid);
}

void RdsSettings::QueueGroupData(int type, int version, int kind, int blockB, int blockC, int blockD) {
    if (rds) rds->QueueFreeGroup(type, version, kind, blockB, blockC, blockD);
}

void RdsSettings::SetDecodeLatin(int flag) {
    if (rds) rds->SetDecodeLatin(flag);
}

void RdsSettings::ReapplyStored() {
    if (!rds) return;
    static thread_local char text[kRdsTextField];
    GetPsText(text);
    SetPsText(text, 0, 1);
    GetRadioText(text);
    SetRadioText(text, 0, 1, 0);
    SetRadioTextEnabled(radioTextEnabled, 1);
    SetClockTimeEnabled(clockTimeEnabled, 1);
    SetPi(pi, 1);
    SetTp(tp, 1);
    SetPty(pty, 1);
    SetPtynEnabled(ptynEnabled, 1);
    GetPtynText(text);
    SetPtynText(text, 1);
    for (int i = 0; i < 25; ++i) SetAfEntryA(i, af[i], 1);
    SetStereo(diStereo, 1);
    SetArtificialHead(diArtificialHead, 1);
    SetCompressed(diCompressed, 1);
    SetDynamicPty(diDynamicPty, 1);
    SetMusic(ms, 1);
    SetTp(tp, 1);
    SetTa(ta, 1);
    rds->SetClockTimeMode(0, 0, 0, 0.0);
}
