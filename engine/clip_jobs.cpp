#include "engine/clip_jobs.h"

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "engine/chain_stages.h"

bool RegisterClipColumnJob(ChainStages& stages, int32_t code, ClipColumns* columns) {
    if ((code != 40 && code != 42) || !columns) return false;
    columns->job_code.store(code, std::memory_order_release);
    stages.SetJobTarget(code, &Clip1Ch::RunJob, columns);
    return true;
}
