#pragma once
// Per-view pending flags of a parameter: one byte per scope (0 to 29) plus byte 30, which
// accumulates a change kind. Written by the window, the web workers and the model threads,
// so every byte is an atomic.
#include <atomic>
#include <cstdint>

constexpr int kScopeCount = 31;    // scopes 0 to 30
constexpr int kLastScope = 30;
constexpr int kNoSessionScope = 29;  // web requests made without a session

// First and last scope that a marking of scope s sets together (the scope's view group):
// 0..2 for scopes below 3, the odd scope and the one after it for 3..30.
int scope_group_first(int scope);
int scope_group_last(int scope);

struct ScopeFlags {
    std::atomic<uint8_t> bytes[kScopeCount] = {};

    // The marking rule: -1 marks bytes 0..29, a scope below 3 marks 0, 1 and 2, a scope of
    // 3..29 marks itself and its partner, 30 no scope byte; byte 30 is ORed with kind.
    void Mark(int scope, int kind);
    // Bytes 0 to 30 set to 1 (a parameter's own flags marking every scope).
    void MarkAll();
    // Bytes 0 to 29 set to 1; byte 30 stays as it is.
    void MarkScopes();
    // Reads and clears one byte; false for a scope outside 0..30.
    bool Take(int scope);
    bool Get(int scope) const;
    void Clear();
};
