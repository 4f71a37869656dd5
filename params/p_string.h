#pragma once
// PString: an editable text setting (stream titles, host and user names, passwords, RDS texts,
// file names). A password is never stored in plain: tied to a user-name parameter (its hash
// source), it stores the SHA-256 digest of the salted user name and password, and is emptied
// whenever the user name changes.
// PDisplayText: a read-only text the program writes for the user; never saved.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "params/param_slider.h"
#include "params/value_text.h"

class PString : public ParamTextfield, public ValueParam<char*> {
public:
    PString(ParamOwner* model, char* textPool, int32_t id, int len, const char* initial, const ParamKey& key,
            const ParamNames& names, const ParamNames& longNames, const ParamLabels& labels);
    ~PString() override;

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;

    // ---- value layer ----
    bool SetValue(const char* text) override;
    bool IsOwnType() override;
    // A password's label shows asterisks where other texts show their value: its text (a
    // digest) never leaves the program through a label.
    const char* GetLabelText(int scope, int index) override;

    // ---- text field ----
    const char* GetFieldText(int scope) override;
    int GetMaxLen() override;
    bool SetFieldText(const char* text, bool raw) override;
    bool IsPassword() override;
    bool DontStorePassword() override;
    int32_t GetHashWithId() override;
    bool SupportsNewline() override;
    const char* GetText(int scope) override;

    bool SetText(const char* text) { return SetValue(text); }
    // Makes source the parameter whose text is joined into this one's digest. A source that
    // is this parameter or that depends on it is refused (false).
    bool SetSource(PString* source);
    PString* GetSource() { return hashSource.load(); }
    // The digest stored for a typed password: "" for "", else the 64 lower-case hex digits of
    // SHA-256 over "<source text><middle salt><text><tail salt>" (at most 1023 characters).
    std::string HashPassword(const char* text);
    // When the text changed since the last call: copies it into destination, which holds
    // capacity bytes (at most len characters, and never more than capacity - 1, then a NUL),
    // and clears the flag; false otherwise.
    bool TakeTextIfChanged(char* destination, size_t capacity);

    std::atomic<bool> password{false};
    std::atomic<bool> storePassword{false};
    std::atomic<bool> supportsNewline{false};
    std::atomic<int> typedLen{0};
    std::atomic<bool> textChanged{false};

private:
    std::atomic<PString*> hashSource{nullptr};
    std::mutex dependentsMutex;  // guards hashDependents
    std::set<PString*> hashDependents;
};

class PDisplayText : public ParamTextfield, public ValueParam<char*> {
public:
    PDisplayText(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, int len, const char* initial,
                 const ParamLabels& labels);

    // ---- Param slots ----
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    void UpdateTextWidth() override;
    int CaptionLength(int scope) override;

    // ---- value layer ----
    bool SetValue(const char* text) override;
    bool IsOwnType() override;

    // ---- text field ----
    int GetMaxLen() override;
    bool SetFieldText(const char* text, bool raw) override;
    bool SupportsNewline() override;
    const char* GetText(int scope) override;

    bool TakeTextIfChanged(char* destination, size_t capacity);

    std::atomic<int> width;
    std::atomic<bool> supportsNewline{false};
    std::atomic<bool> textChanged{false};
    // A long explanatory text: its label widget wraps it.
    std::atomic<bool> paragraph{false};
};

// Writes the two texts of a text record: the field text and the value text.
void write_text_pair(uint16_t* out, int& pos, const char* fieldText, const char* valueText);
// The 64 lower-case hexadecimal digits of the SHA-256 of a byte string.
std::string sha256_hex(const std::string& bytes);
