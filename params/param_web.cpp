// The frame of a parameter's record in an answer to a web client's update request.
#include <algorithm>
#include <cstring>

#include "params/param.h"
#include "params/param_owner.h"
#include "params/param_web.h"
#include "params/web_client.h"

namespace {

// In the first request word, bits 0 to 15 hold the parameter's identifier, bit 16 forces an
// update, bit 17 asks for the setup and the bits from 18 up hold the view index.
constexpr uint32_t kForcedBit = 1u << 16;
constexpr uint32_t kSetupBit = 1u << 17;
constexpr int kViewShift = 18;

}  // namespace

// Returns the result of HandleWebInput, not whether a record was written; without a record pos
// stays where it was. Input is handled before the flags are examined, so a change it causes can go
// out in the same answer.
bool Param::WriteWebRecord(WebClient& client, const int32_t* request, int inputCount, uint16_t* out, int& pos) {
    const int scope = client.scope;
    if (!request || !out || scope < 0 || scope >= kScopeCount) return false;

    const uint32_t word = static_cast<uint32_t>(request[0]);
    WebUpdateState state;
    state.id = static_cast<int32_t>(word & 0xFFFFu);
    // The unsigned shift leaves 14 bits, so the index is never negative and only the upper end
    // needs a limit: scope 5 with index 4 is held at view 6.
    state.viewIndex = static_cast<int32_t>(word >> kViewShift);
    // A view index selects one of the client's own views: the scope and the scopes marked
    // together with it, never another session's flags.
    state.viewScope = std::min(scope + state.viewIndex, scope_group_last(scope));
    state.forced = (word & kForcedBit) != 0 || scope == kNoSessionScope;
    const bool setupAsked = (word & kSetupBit) != 0 || webSetupPending.load();
    // A setup request is remembered here, so a parameter that is not shown now sends its setup
    // with a later answer.
    webSetupPending.store(setupAsked);

    if (IsLiveDisplay()) RefreshFromEngine(scope, model ? model->GetDisplayDelay(scope) : 0.0f);

    const bool result = HandleWebInput(client, request, inputCount, state);

    const bool shownHere = active.load() && member[scope].load() && DeprecatedClauseHolds() && overrideShown.load();
    state.sendSetup = shownHere && setupAsked;
    state.sendUpdate = shownHere && (changed.Get(state.viewScope) || IsContentChanged(state.viewScope) ||
                                     state.forced || state.sendSetup);

    // All three flags are taken into variables first; calls inside the condition would be cut
    // short by the first hit and leave the others set for another record.
    const bool redrawTaken = redraw.Take(scope);
    const bool stateTaken = stateChanged.Take(scope);
    const bool valueTaken = TakeValueChanged(scope);
    if (!redrawTaken && !stateTaken && !valueTaken && !state.sendUpdate) return result;

    const int start = pos;
    uint16_t flags = 0;
    if (shownHere) flags |= 1;
    if (enabled.load() && !(tracksBypass.load() && bypassed.load())) flags |= 2;
    if (IsIncluded(scope)) flags |= 4;
    if (state.sendSetup) flags |= 8;
    out[pos++] = static_cast<uint16_t>(WebWidgetType());
    out[pos++] = 0;  // payload length, filled in below
    out[pos++] = 0;
    out[pos++] = static_cast<uint16_t>(id & 0xFFFF);
    out[pos++] = static_cast<uint16_t>(state.viewIndex);
    out[pos++] = flags;
    state.recordWritten = true;

    if (state.sendSetup) {
        // Just the part of the label before the first '|' is sent, since the value part travels
        // with the update.
        const char* text = GetLabelText(state.viewScope, 0);
        int length = 0;
        if (text)
            while (length < kLabelLength && text[length] && text[length] != '|') ++length;
        out[pos++] = static_cast<uint16_t>(length);
        for (int i = 0; i < length; i += 2) {
            const auto high = static_cast<uint16_t>(static_cast<unsigned char>(text[i]));
            const auto low = i + 1 < length ? static_cast<uint16_t>(static_cast<unsigned char>(text[i + 1])) : 0;
            out[pos++] = static_cast<uint16_t>((high << 8) | low);
        }
        WriteWebSetup(out, pos);
        webSetupPending.store(false);
    }
    if (state.sendUpdate) WriteWebUpdate(client, state, out, pos);

    // The length leaves out the six header words: a record from 100 up to 120 has a payload of 14.
    const auto payload = static_cast<uint32_t>(pos - (start + 6));
    out[start + 1] = static_cast<uint16_t>(payload & 0xFFFFu);
    out[start + 2] = static_cast<uint16_t>(payload >> 16);
    return result;
}

bool wants_full_update(const WebClient& client, const WebUpdateState& state) {
    if (state.forced || state.sendSetup) return true;
    return client.session && (client.session->newClient.load() || client.session->resync.load());
}

bool read_web_word_at(const int32_t* values, int inputCount, int& pos, int32_t& word) {
    if (!values || pos < 1 || pos > inputCount) return false;
    word = values[pos++];
    return true;
}

bool read_web_text_at(const int32_t* values, int inputCount, int& pos, int limit, std::string& text) {
    text.clear();
    int32_t length = 0;
    // Reading through a copy leaves pos untouched when the text is refused.
    int at = pos;
    if (!read_web_word_at(values, inputCount, at, length)) return false;
    // The index already stands behind the length word, so at - 1 values are used up: with pos 2
    // and inputCount 5, three remain.
    if (length < 0 || length > inputCount - (at - 1)) return false;
    for (int i = 0; i < length; ++i)
        if (i < limit) text.push_back(static_cast<char>(values[at + i] & 0xFF));
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    // The whole sent length is skipped, even if the text was shortened, so the next field is read
    // from its proper place.
    pos = at + length;
    return true;
}
