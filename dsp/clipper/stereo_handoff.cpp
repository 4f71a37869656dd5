// The stereo clipper's hand-off: a frame's step run on the caller alone or split between the
// caller (first half, channel 0) and the chain's job thread (second half, channel 1), and the job
// thread's dispatch. The hand-off fields are written only before the post and read by the job
// thread only between the post and its completion; the semaphores order both.
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int32_t kTaskTransform = 17;
constexpr int32_t kTaskTransformScaled = 20;
constexpr int32_t kTaskTransformShaped = 33;
constexpr int32_t kTaskLimitChannel = 64;

}  // namespace

void Clip2Ch::RecordStep(int32_t step, int32_t kind, float level) {
    const int32_t i = step_count.fetch_add(1, std::memory_order_relaxed);
    step_log[i & (kStepLog - 1)] = {step, kind, level};
}

void Clip2Ch::RunStep(int32_t code, int kind) {
    switch (code) {
    case kTaskTransform:
        TransformFrame(kind, task_frame, task_bounds[0], task_flag != 0, task_level);
        break;
    case kTaskTransformScaled:
        // Time signals: the join that follows works on samples.
        TransformFrameScaled(kind, false, task_frame, task_bounds[0], task_flag != 0, task_level);
        break;
    case kTaskTransformShaped:
        TransformFrameShaped(kind, task_frame, task_target, task_count, task_flag != 0, task_level, task_progress,
                             task_weight);
        break;
    case kTaskLimitChannel: {
        // Channel 1 of LimitBothChannels (the stored factor is 1: the bounds as they are).
        const FftSpec* plan = order >= 1 && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr;
        Clip1Ch* ch = channel_blocks[1];
        if (!plan || !ch || !task_bins) break;
        fft_forward_inplace(plan, task_bins, nullptr);
        ch->LimitAndSpread(task_bins, task_bound, task_reference, task_count, task_flag != 0);
        fft_inverse_inplace(plan, task_bins, nullptr);
        break;
    }
    default:
        break;
    }
}

void Clip2Ch::RunTask() {
    if (!RunChannelTask(task.code)) RunStep(task.code, 2);
}

void Clip2Ch::RunJob(void* block, int32_t, int32_t) {
    if (block) static_cast<Clip2Ch*>(block)->RunTask();
}

namespace {

// The job slot can take the second half: the block splits, has a job code and a live thread.
bool can_split(const Clip2Ch& c) { return c.threaded && c.job && c.job_code >= 0 && !c.job->Failed(); }

}  // namespace

void Clip2Ch::SubmitTransform(float* const frame[2], const float* const bounds[2], float* target, bool limit_only,
                              float level) {
    if (limit_only) {
        for (int c = 0; c < 2; ++c)
            if (channel_blocks[c]) channel_blocks[c]->LimitSimple(frame[c], bounds[c], false, level);
        return;
    }
    task_frame = frame;
    task_bounds = bounds;
    task_target = target;
    task_flag = 0;
    task_level = level;
    if (!can_split(*this)) {
        TransformFrame(3, frame, bounds[0], false, level);
        return;
    }
    SplitFrame(frame, false);
    // Without a wait for the job the caller would read its half unfinished: both halves inline.
    if (!threaded || job->SkipWait()) {
        TransformFrame(1, frame, bounds[0], false, level);
        TransformFrame(2, frame, bounds[0], false, level);
    } else {
        task.code = kTaskTransform;
        job->Post(job_code, this);
        TransformFrame(1, frame, bounds[0], false, level);
        job->Wait();
    }
    JoinFrame(frame, bounds[0], false, level);
}

void Clip2Ch::SubmitTransformScaled(float* const frame[2], const float* const bounds[2]) {
    constexpr float kLevel = 8192.0f;
    float* target = transform_buffers[0];
    task_frame = frame;
    task_bounds = bounds;
    task_target = target;
    task_flag = 0;
    task_level = kLevel;
    if (!can_split(*this)) {
        TransformFrameScaled(3, false, frame, bounds[0], false, kLevel);
        return;
    }
    SplitFrame(frame, false);
    if (!threaded || job->SkipWait()) {
        TransformFrameScaled(1, false, frame, bounds[0], false, kLevel);
        TransformFrameScaled(2, false, frame, bounds[0], false, kLevel);
    } else {
        task.code = kTaskTransformScaled;
        job->Post(job_code, this);
        TransformFrameScaled(1, false, frame, bounds[0], false, kLevel);
        job->Wait();
    }
    JoinFrame(frame, bounds[0], false, 32768.0f);
}

void Clip2Ch::LimitBothChannels(float* const channels[2], const float* const bounds[2],
                                const float* const references[2], int count, bool keep_dc) {
    const FftSpec* plan = order >= 1 && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr;
    if (!plan) return;
    auto channel = [&](int c) {
        Clip1Ch* ch = channel_blocks[c];
        if (!ch || !channels[c]) return;
        fft_forward_inplace(plan, channels[c], nullptr);
        ch->LimitAndSpread(channels[c], bounds[c], references[c], count, keep_dc);
        fft_inverse_inplace(plan, channels[c], nullptr);
    };
    task_bins = channels[1];
    task_bound = bounds[1];
    task_reference = references[1];
    task_count = count;
    task_flag = keep_dc ? 1 : 0;
    task_factor = 1.0f;
    if (!can_split(*this) || job->SkipWait()) {
        channel(0);
        channel(1);
        return;
    }
    task.code = kTaskLimitChannel;
    job->Post(job_code, this);
    channel(0);
    job->Wait();
}
