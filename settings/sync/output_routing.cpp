// The output-routing conditions of the parameter set and the update of the engine's separate FM
// processing switch, which the chain reads at every block start (its path count and the
// transmitter path's limiters and composite clipping).
#include "audio_io/io_settings.h"
#include "engine/instance/common.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {
// The applied enable of one I/O as the route's refresh published it (the normal output is
// I/O 4, the FM output I/O 0); off while no I/O status is attached.
bool applied_output(const IoStatusBlock* status, int io) {
    return status && status->enabledApplied[io].load(std::memory_order_relaxed);
}
constexpr int kFmOutputIo = 0;
constexpr int kNormalOutputIo = 4;
constexpr int kInput2Io = 3;
}  // namespace

bool ParSet::NormalOutputCondition(int mode) {
    if (mode == 0) return false;
    const bool requested = !startup.plm && is_on(GetParam(PARAM_NORMALOUTPUT_Enabled));
    if (!requested && !applied_output(engineIo, kNormalOutputIo)) return false;
    // The real I/O switch of a test build is not declared in this program: its absence counts
    // as on.
    return true;
}

bool ParSet::DsoCondition(int mode) {
    if (mode == 0) return false;
    return is_on(GetParam(PARAM_DSO_Enabled)) || applied_output(engineIo, kFmOutputIo);
}

bool ParSet::InputCondition(int mode) {
    if (mode == 0) return false;
    return is_on(GetParam(PARAM_INPUT2_Enabled)) || applied_output(engineIo, kInput2Io);
}

void ParSet::UpdateOutputRouting(int mode) {
    if (mode == 0 || startup.vlk || outputRoutingRequested != 1 || !engine) return;
    bool separate = false;
    if (NormalOutputCondition(mode))
        separate = DsoCondition(mode) ||
                   (get_current_bool_value(GetParam(PARAM_FM_Enabled)) &&
                    (get_current_bool_value(GetParam(PARAM_QLX_Encoder_Enabled)) ||
                     get_current_bool_value(GetParam(PARAM_always_encode_for_high_sample_rate))));
    engine->separateFmProcessing.store(separate ? 1 : 0, std::memory_order_relaxed);
}
