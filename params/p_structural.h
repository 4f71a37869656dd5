#pragma once
// Items of the parameter list that hold no setting: section markers (PBegin), headings (PHr),
// line breaks (PBr), empty places (PEmpty), second showings of a parameter (PCopy), pages of
// the settings tree (PSubLevel), links to web pages (PLink) and push buttons (PButton).
#include <atomic>
#include <cstdint>
#include <string>

#include "params/param.h"
#include "params/param_button.h"

class PBegin : public Param {
public:
    PBegin(ParamOwner* model, char* textPool, int32_t id, const char* caption);
    const char* GetLabelText(int scope, int index) override;
};

class PHr : public Param {
public:
    PHr(ParamOwner* model, char* textPool, int32_t id, const char* caption, bool flag, int32_t style, int32_t level,
        int32_t third);
    // The caption with an empty value part ("caption|").
    const char* GetLabelText(int scope, int index) override;

    bool GetFlag() const { return flag; }
    int32_t GetStyle() const { return style.load(); }
    void SetStyle(int32_t s) { style.store(s); }
    int32_t GetLevel() const { return level.load(); }
    void SetLevel(int32_t l) { level.store(l); }

    const bool flag;
    std::atomic<int32_t> style;
    std::atomic<int32_t> level;
    const int32_t third;
};

class PBr : public Param {
public:
    PBr(ParamOwner* model, char* textPool, int32_t id, const ParamLabels& labels, bool compact = false,
        bool startsColumns = false, int32_t columns = 0);
    const char* GetLabelText(int scope, int index) override;
    bool IsCompact() const { return compact; }
    bool StartsColumns() const { return startsColumns; }
    // The number of columns a row it opens holds (the settings passes may set it).
    int32_t GetLevel() const { return columns.load(); }
    void SetLevel(int32_t l) { columns.store(l); }

    const bool compact;
    const bool startsColumns;
    std::atomic<int32_t> columns;
};

class PEmpty : public Param {
public:
    PEmpty(ParamOwner* model, char* textPool, int32_t id, const ParamLabels& labels);
    const char* GetLabelText(int scope, int index) override;
};

// Per-scope inclusion shared by copies, pages and buttons: each scope's flag follows whether
// that scope's inclusion word grants the parameter's rights category.
class ScopedInclusion {
public:
    ScopedInclusion();
    // Marks, per scope, a flag that changed.
    void Update(Param& owner, int rightsMask, const int32_t* inclusion);
    bool Get(int scope) const;

    std::atomic<bool> included{true};
    std::atomic<bool> scopes[kScopeCount];
};

class PCopy : public Param {
public:
    PCopy(ParamOwner* model, char* textPool);
    void UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                              const int32_t* inclusion) override;
    bool IsIncluded(int scope) override;
    Param* SetIncluded(bool flag) override;
    Param* MarkValueChanged(int scope) override;
    bool TakeValueChanged(int scope) override;

    ScopedInclusion inclusion;
    ScopeFlags valueChanged;
};

class PSubLevel : public Param {
public:
    PSubLevel(ParamOwner* model, char* textPool, int32_t id, int32_t level, const char* title, const ParamNames& names,
              const ParamLabels& labels);
    void UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                              const int32_t* inclusion) override;
    bool IsIncluded(int scope) override;
    Param* MarkValueChanged(int scope) override;
    bool TakeValueChanged(int scope) override;
    const ParamNames* GetAltNames() override;

    int32_t GetLevel() const { return level; }
    bool HasTitle() const { return hasTitle; }
    const std::string& Title() const { return title; }
    // Kind 0: the per-scope page flag; kind 1: the member flag; other kinds false.
    bool GetScopeFlag(int kind, int scope);
    void SetPageFlag(int scope, bool flag);

    const int32_t level;
    const std::string title;
    const bool hasTitle;
    const ParamNames names;
    std::atomic<bool> pageFlags[kScopeCount];
    ScopedInclusion inclusion;
    ScopeFlags valueChanged;
};

class PLink : public Param {
public:
    PLink(ParamOwner* model, char* textPool, int32_t id, const char* target, int32_t isUpload,
          const ParamLabels& labels);
    // The target as a length word and bytes packed two per word, then the upload flag.
    void WriteWebSetup(uint16_t* out, int& pos) override;
    const std::string& GetUrl() const { return target; }
    int32_t GetKind() const { return isUpload; }

    const std::string target;
    const int32_t isUpload;
};

class PButton : public Param, public ParamButton {
public:
    PButton(ParamOwner* model, char* textPool, int32_t id, ModelAction action, const ParamLabels& labels);
    void UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                              const int32_t* inclusion) override;
    bool IsIncluded(int scope) override;
    Param* MarkValueChanged(int scope) override;
    bool TakeValueChanged(int scope) override;
    // A press from a web session: the session's scope is the argument.
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    // Runs the action with the scope, only while the button is enabled and included there.
    void Press(int scope) override;

    ScopedInclusion inclusion;
    ScopeFlags valueChanged;
};

// A page header text: "Contains " ("other " when other is set) "<title> settings".
std::string make_contains_text(const PSubLevel* subLevel, bool other);
