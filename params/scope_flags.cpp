/*
 * Spreads a change mark over the scopes that view the same thing and lets each scope collect its
 * own mark once.
 */
#include "params/scope_flags.h"

int scope_group_first(int scope) {
    // The lowest three scopes form one group; above them an odd scope pairs with the next even
    // one, so 7 and 8 both give 7 as first and 8 as last.
    if (scope < 3) return 0;
    return (scope & 1) ? scope : scope - 1;
}

int scope_group_last(int scope) {
    if (scope < 3) return 2;
    return (scope & 1) ? scope + 1 : scope;
}

void ScopeFlags::Mark(int scope, int kind) {
    if (scope == -1) {
        for (int s = 0; s < 30; ++s) bytes[s].store(1, std::memory_order_relaxed);
    } else if (scope < 3) {
        for (int s = 0; s < 3; ++s) bytes[s].store(1, std::memory_order_relaxed);
    } else if (scope < 30) {
        bytes[scope].store(1, std::memory_order_relaxed);
        bytes[(scope & 1) ? scope + 1 : scope - 1].store(1, std::memory_order_relaxed);
    }
    // Scope 30 and anything above set no scope byte; the kind is recorded in every case.
    bytes[30].fetch_or(static_cast<uint8_t>(kind), std::memory_order_relaxed);
}

void ScopeFlags::MarkAll() {
    for (auto& b : bytes) b.store(1, std::memory_order_relaxed);
}

void ScopeFlags::MarkScopes() {
    for (int s = 0; s < 30; ++s) bytes[s].store(1, std::memory_order_relaxed);
}

bool ScopeFlags::Take(int scope) {
    if (scope < 0 || scope >= kScopeCount) return false;
    // Reading and clearing in one exchange loses no mark: one set at the same moment is either
    // returned now or left for the next call.
    return bytes[scope].exchange(0, std::memory_order_acq_rel) != 0;
}

bool ScopeFlags::Get(int scope) const {
    if (scope < 0 || scope >= kScopeCount) return false;
    return bytes[scope].load(std::memory_order_acquire) != 0;
}

void ScopeFlags::Clear() {
    for (auto& b : bytes) b.store(0, std::memory_order_relaxed);
}
