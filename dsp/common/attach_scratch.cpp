/*
 * Forwards two work-context pointers to a block, or does nothing on null.
 */
#include "dsp/common/attach_scratch.h"

#include "dsp/common/audio.h"
#include "dsp/common/work_context.h"

void attach_scratch(Audio* block, WorkContext* wc) {
    if (!block || !wc) return;
    block->AttachScratch(wc->arena, wc->pairs[0].buffer);
}
