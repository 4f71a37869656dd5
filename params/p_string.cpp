/*
 * Implements the two text parameters: one the user edits, which may be a password, and one the
 * program fills in. New text comes in through SetFieldText or SetValue, is applied by the
 * ValueParam base and raises textChanged, which TakeTextIfChanged later reports once. Where a
 * source is set, text that is not raw is digested on its way in, and a change of the source's text
 * empties the parameters that depend on it. Labels and field texts show a password as asterisks.
 * Text returned from a scope's slot lasts until the next write to that slot.
 */
#include "params/p_string.h"

#include <algorithm>
#include <cstring>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include "params/label_format.h"
#include "params/param_owner.h"
#include "params/param_web.h"
#include "params/web_client.h"

namespace {

constexpr int kAsteriskLimit = 8192;
constexpr int kTypedWebLimit = 2048;
constexpr size_t kDigestInputLimit = 1023;
constexpr int kTextLimit = kLabelSlotSize - 1;

ParamKey empty_key() { return ParamKey{}; }
ParamNames empty_names() { return ParamNames{}; }

// The value-text half of a scope's slot, holding a copy of the text.
const char* copy_to_value_slot(const Param& p, int scope, const std::string& text) {
    char* slot = p.TextSlot(scope);
    // A parameter without a text pool, or a scope out of range, has no slot and reads as an empty
    // text.
    if (!slot) return "";
    // The first half of the slot is where CopyLabelToSlot puts labels, so a label and a value text
    // of the same scope can be held at once.
    slot += kLabelSlotSize;
    const size_t n = std::min(text.size(), static_cast<size_t>(kTextLimit));
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
    return slot;
}

}  // namespace

std::string sha256_hex(const std::string& bytes) {
    std::string digest;
    CryptoPP::SHA256 hash;
    // The true argument pumps the whole input inside the constructor, so digest is complete on
    // return. The source owns the filters made with new but only refers to hash, which must
    // therefore be declared first. The false given to HexEncoder selects lower-case digits.
    CryptoPP::StringSource source(
        bytes, true, new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), false)));
    return digest;
}

void write_text_pair(uint16_t* out, int& pos, const char* fieldText, const char* valueText) {
    append_web_text(out, pos, fieldText);
    append_web_text(out, pos, valueText);
}

// ---------------------------------------------------------------- PString

PString::PString(ParamOwner* model, char* textPool, int32_t id, int len, const char* initial, const ParamKey& key,
                 const ParamNames& names, const ParamNames& longNames, const ParamLabels& labels)
    : ParamTextfield(nullptr),
      ValueParam<char*>(model, textPool, id, TYPE_STRING, labels, key, names, longNames, len, initial) {
    // The text field base is constructed before the value base, so it starts with null and gets
    // its parameter here, once both exist.
    fieldParam = this;
}

PString::~PString() {
    // Unlink both ways, whichever of source and dependent goes first.
    std::set<PString*> dependents;
    {
        // The set is swapped out so that the lock is not held while the dependents are visited.
        std::lock_guard<std::mutex> lock(dependentsMutex);
        dependents.swap(hashDependents);
    }
    for (PString* d : dependents) {
        PString* expected = this;
        // The link is cleared only if it still points here; a dependent that has meanwhile taken
        // another source keeps it.
        d->hashSource.compare_exchange_strong(expected, nullptr);
    }
    if (PString* source = hashSource.load()) {
        std::lock_guard<std::mutex> lock(source->dependentsMutex);
        source->hashDependents.erase(this);
    }
}

bool PString::IsOwnType() { return typeCode == TYPE_STRING; }

bool PString::SetSource(PString* source) {
    // Follows the chain of sources to refuse a loop, which would make SetValue recurse without
    // end. If A already has B as its source, B.SetSource(A) visits A, then B, and returns false. A
    // null source passes and simply unlinks.
    for (PString* s = source; s; s = s->hashSource.load())
        if (s == this) return false;
    PString* old = hashSource.load();
    if (old == source) return true;
    if (old) {
        std::lock_guard<std::mutex> lock(old->dependentsMutex);
        old->hashDependents.erase(this);
    }
    if (source) {
        std::lock_guard<std::mutex> lock(source->dependentsMutex);
        source->hashDependents.insert(this);
    }
    hashSource.store(source);
    return true;
}

bool PString::SetValue(const char* text) {
    if (!text) text = "";
    // The length of a text set here is not kept: a non-empty password shows ten asterisks until
    // SetFieldText stores the typed length. This happens even when the text is equal to the
    // current one and false is returned.
    typedLen.store(*text ? 10 : 0);
    bool result = false;
    if (!CurrentEquals(text) && changeable.load()) result = ApplyValue(text);
    if (!result) return false;
    textChanged.store(true);
    // A digest made with this text is of no use once the text changes; the same text set again
    // (a load from the engine, a repeated entry) leaves it.
    std::set<PString*> dependents;
    {
        std::lock_guard<std::mutex> lock(dependentsMutex);
        dependents = hashDependents;
    }
    // Works on a copy because SetValue runs further code, including the same step for the
    // dependents' own dependents. The recursion ends at a parameter that is already empty, as its
    // SetValue returns before this point.
    for (PString* d : dependents) d->SetValue("");
    return true;
}

const char* PString::GetLabelText(int scope, int index) {
    if (!password.load()) return ValueParam<char*>::GetLabelText(scope, index);
    // Asterisks follow typedLen, not the stored text, so a 64-digit digest does not show as 64
    // characters.
    const int n = std::clamp(typedLen.load(), 0, kTextLimit);
    return FormatLabel(scope, index, std::string(static_cast<size_t>(n), '*').c_str());
}

std::string PString::HashPassword(const char* text) {
    // An empty password stays empty instead of becoming the digest of the salts, so it can still
    // be told from one that is set.
    if (!text || !*text) return std::string();
    PString* source = hashSource.load();
    const std::string user = source ? source->Current() : std::string();
    const PasswordSalt salt = model ? model->GetPasswordSalt() : PasswordSalt{};
    // The order of the parts and the cut at 1023 bytes are part of the stored format: changing
    // either makes existing digests stop matching. The cut works from the end, so the tail salt
    // goes first.
    std::string salted = user + salt.middle + text + salt.tail;
    if (salted.size() > kDigestInputLimit) salted.resize(kDigestInputLimit);
    return sha256_hex(salted);
}

bool PString::SetFieldText(const char* text, bool raw) {
    if (!text) return false;
    // Raw text, or text for a parameter without a source, skips the digest and is stored as given.
    if (!raw && hashSource.load()) {
        const std::string digest = HashPassword(text);
        const int typed = static_cast<int>(std::min(std::strlen(text), static_cast<size_t>(len)));
        if (!IsValidValue(digest.c_str())) {
            typedLen.store(typed);
            return false;
        }
        const bool result = SetValue(digest.c_str());
        if (result) NotifyUserChange();
        // Must follow SetValue, which sets the length to 10. For a typed text of six characters
        // typedLen goes to 10 and then to 6.
        typedLen.store(typed);
        return result;
    }
    if (!IsValidValue(text)) return false;
    const bool result = SetValue(text);
    if (result) NotifyUserChange();
    return result;
}

const char* PString::GetFieldText(int scope) {
    if (!password.load()) return ParamTextfield::GetFieldText(scope);
    const int n = std::clamp(typedLen.load(), 0, kAsteriskLimit);
    // The slot cuts the asterisks again, to kTextLimit, when that is the smaller limit.
    return copy_to_value_slot(*this, scope, std::string(static_cast<size_t>(n), '*'));
}

int PString::GetMaxLen() { return len; }
bool PString::IsPassword() { return password.load(); }
bool PString::DontStorePassword() { return !storePassword.load(); }

int32_t PString::GetHashWithId() {
    PString* source = hashSource.load();
    return source ? source->id : -1;
}

bool PString::SupportsNewline() { return supportsNewline.load(); }
// Returns the stored text itself, which for a digested password is the digest and not asterisks.
const char* PString::GetText(int scope) { return copy_to_value_slot(*this, scope, Current()); }

// The flag is tested last, so a call without a usable buffer leaves the change pending. It is
// cleared before the text is read: a change arriving in between raises it again and is reported by
// the next call.
bool PString::TakeTextIfChanged(char* destination, size_t capacity) {
    if (!destination || capacity == 0 || !textChanged.exchange(false)) return false;
    const size_t room = capacity - 1;
    // The smaller of len and the room before the NUL wins: with len 64, a capacity of 32 gives 31
    // and a capacity of 128 gives 64. A negative len gives 0.
    const int limit = len < 0 ? 0 : static_cast<size_t>(len) < room ? len : static_cast<int>(room);
    copy_bounded(destination, Current().c_str(), limit);
    return true;
}

bool PString::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    if (!request || inputCount < 1) return false;
    std::string text;
    // Reading starts at the second word of the request, hence the need for at least one word
    // before it.
    int pos = 1;
    if (!read_web_text_at(request, inputCount, pos, std::min(len, kTypedWebLimit), text)) return false;
    if (!IsIncluded(client.scope)) return false;
    return SetFieldText(text.c_str(), true);
}

void PString::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    // Take runs before the full-update test so that a full update also uses up the pending change;
    // otherwise the same text would be sent again next time.
    const bool taken = changed.Take(state.viewScope);
    if (!taken && !wants_full_update(client, state)) return;
    const std::string field = GetFieldText(state.viewScope);
    // A password sends its asterisks as field text and leaves the value text empty, so the digest
    // stays out of the record.
    const std::string text = password.load() ? std::string() : Current();
    write_text_pair(out, pos, field.c_str(), text.c_str());
}

void PString::WriteWebSetup(uint16_t* out, int& pos) { WriteFieldState(out, pos); }

// ---------------------------------------------------------------- PDisplayText

PDisplayText::PDisplayText(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, int len,
                           const char* initial, const ParamLabels& labels)
    : ParamTextfield(nullptr),
      ValueParam<char*>(model, textPool, id, typeCode, labels, empty_key(), empty_names(), empty_names(), len,
                        initial),
      width(len) {
    fieldParam = this;
    saved.store(false);
}

bool PDisplayText::IsOwnType() { return typeCode == TYPE_PRESETS || typeCode == TYPE_DISPLAYTEXT; }

// Returns true only for a real change; an equal text or a parameter that is not changeable leaves
// textChanged as it was.
bool PDisplayText::SetValue(const char* text) {
    if (!text) text = "";
    bool result = false;
    if (!CurrentEquals(text) && changeable.load()) result = ApplyValue(text);
    if (result) textChanged.store(true);
    return result;
}

bool PDisplayText::SetFieldText(const char* text, bool) {
    if (!IsValidValue(text)) return false;
    const bool result = SetValue(text);
    if (result) NotifyUserChange();
    return result;
}

int PDisplayText::GetMaxLen() { return width.load(); }
bool PDisplayText::SupportsNewline() { return supportsNewline.load(); }
const char* PDisplayText::GetText(int scope) { return copy_to_value_slot(*this, scope, Current()); }

bool PDisplayText::TakeTextIfChanged(char* destination, size_t capacity) {
    if (!destination || capacity == 0 || !textChanged.exchange(false)) return false;
    const size_t room = capacity - 1;
    const int limit = len < 0 ? 0 : static_cast<size_t>(len) < room ? len : static_cast<int>(room);
    copy_bounded(destination, Current().c_str(), limit);
    return true;
}

namespace {

// Label 0 formatted with an empty text.
std::string label_with_empty_text(Param& p) {
    const ParamLabels shown = p.GetShownLabels();
    if (shown.count < 1) return std::string();
    char buffer[kLabelSlotSize];
    format_label(buffer, sizeof buffer, shown.labels[0], {.texts = {"", ""}});
    return buffer;
}

}  // namespace

// Makes room for the fixed characters after the bar as well as the text. If the label with an
// empty text is "Name| ms" and len is 20, the value part is 8 - 4 - 1 = 3 and the width 23.
// Without a bar the width is len.
void PDisplayText::UpdateTextWidth() {
    const std::string label = label_with_empty_text(*this);
    const size_t bar = label.find('|');
    const int valuePart = bar == std::string::npos ? 0 : static_cast<int>(label.size() - bar - 1);
    const int newWidth = len + valuePart;
    const int before = width.exchange(newWidth);
    // The new width is already stored when the redraw is queued, so widgets that update then read
    // the new one. A former width of -1 is replaced without a redraw.
    if (before != newWidth && before != -1) {
        redraw.MarkAll();
        QueueAtModel();
        changeKind.store(5);
    }
}

// When something follows the bar, the result is the length up to and including the bar: 5 for
// "Name|x". Otherwise the caption of the formatted label and the full text length are added:
// "Name|" with len 20 gives 4 + 20 = 24.
int PDisplayText::CaptionLength(int) {
    const ParamLabels shown = GetShownLabels();
    if (shown.count < 1) return len;
    const std::string declared = shown.labels[0];
    const size_t bar = declared.find('|');
    if (bar != std::string::npos && bar + 1 < declared.size()) return static_cast<int>(bar + 1);
    const std::string label = label_with_empty_text(*this);
    const size_t cut = label.find('|');
    return static_cast<int>(cut == std::string::npos ? label.size() : cut) + len;
}

void PDisplayText::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    const bool taken = changed.Take(state.viewScope);
    if (!taken && !wants_full_update(client, state)) return;
    const std::string field = GetFieldText(state.viewScope);
    const std::string text = Current();
    write_text_pair(out, pos, field.c_str(), text.c_str());
}

void PDisplayText::WriteWebSetup(uint16_t* out, int& pos) { WriteFieldState(out, pos); }
