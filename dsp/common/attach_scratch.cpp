#include "dsp/common/attach_scratch.h"

#include "engine/audio.h"
#include "engine/work_context.h"

void attach_scratch(Audio* block, WorkContext* wc) {
    if (!block || !wc) return;
    block->AttachScratch(wc->arena, wc->pairs[0].buffer);
}
