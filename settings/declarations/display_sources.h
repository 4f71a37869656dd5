#pragma once
// The engine records the display rows read: the history rings of the waves, the scopes and the
// spectra, as row payload getters (payload.second: the source, payload.thirdObject: a second
// ring), and the main chain's spectrum records (a spectrum row's engine field). Null while the
// engine has no history or chain.
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "engine/frameworks/processing_chain.h"
#include "settings/par_set.h"

template <OldSamples* History::*Ring>
void* history_ring(Common& c) {
    return c.history ? c.history->*Ring : nullptr;
}
template <int Index>
void* history_input_ring(Common& c) {
    return c.history ? c.history->inputRings[Index] : nullptr;
}
template <int Index>
void* history_output_ring(Common& c) {
    return c.history ? c.history->outputRings[Index] : nullptr;
}
template <int Slot>
void* history_aux_ring(Common& c) {
    return c.history && c.history->aux ? c.history->aux->slots[Slot] : nullptr;
}
// A spectrum record of the main chain.
template <SpectrumRecord* ProcessingChain::*Record>
void* chain_spectrum(Common& c) {
    return c.chainB ? c.chainB->*Record : nullptr;
}
// A multiband block of the main chain (a band graph's engine field).
template <Multiband3* ChainBlocks::*Block>
void* chain_multiband(Common& c) {
    return c.chainB ? c.chainB->blocks.*Block : nullptr;
}
// The ring a row's getter names, null without an engine or a getter.
inline OldSamples* row_ring(const ParSet& set, void* (*getter)(Common&)) {
    Common* engine = set.GetEngine();
    return engine && getter ? static_cast<OldSamples*>(getter(*engine)) : nullptr;
}
