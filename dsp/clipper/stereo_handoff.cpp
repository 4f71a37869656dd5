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
constexpr int32_t kTaskTransformWide = 34;
constexpr int32_t kTaskTransformFull = 36;
constexpr int32_t kTaskLimitChannel = 64;
constexpr int32_t kTaskAnalyze = 80;
constexpr int32_t kTaskShape = 96;

}  // namespace

void Clip2Ch::RecordStep(int32_t step, int32_t kind, float level) {
    const int32_t i = step_count.fetch_add(1, std::memory_order_relaxed);
    step_log[i & (kStepLog - 1)] = {step, kind, level};
}

void Clip2Ch::RunStep(int32_t code, int kind) {
    switch (code) {
    // The halves of a split transform clip against the split thresholds the poster stored.
    case kTaskTransform:
        TransformFrame(kind, task_frame, task_target, task_flag != 0, task_level);
        break;
    case kTaskTransformScaled:
        // Time signals: the join that follows works on samples.
        TransformFrameScaled(kind, false, task_frame, task_target, task_flag != 0, task_level);
        break;
    case kTaskTransformShaped:
        TransformFrameShaped(kind, task_frame, task_target, task_count, task_flag != 0, task_level, task_progress,
                             task_weight);
        break;
    case kTaskTransformWide:
        TransformFrameWide(kind, false, task_frame, task_target, task_count, task_level, task_progress, task_weight,
                           task_flag != 0, task_skip_output != 0);
        break;
    case kTaskTransformFull:
        TransformFrameFull(kind, false, task_frame, task_target, task_count, task_level, task_progress, task_weight,
                           task_pass_total, task_iterations, task_option_a != 0, task_option_b != 0, task_flag != 0,
                           task_skip_output != 0);
        break;
    case kTaskAnalyze: {
        // Channel 1's analysis: its four outputs are dropped, its energy is the pair's second.
        Clip1Ch* ch = channel_blocks[1];
        if (!ch || !task_analyze_c) break;
        int32_t o[4] = {0, 0, 0, 0};
        ch->Analyze(spectra[1], task_analyze_a, task_analyze_b, &o[0], &o[1], &o[2], &o[3], &task_analyze_c[1]);
        break;
    }
    case kTaskShape: {
        Clip1Ch* ch = channel_blocks[1];
        if (!ch || !task_shape_buffer) break;
        if (task_shape_transform) {
            const FftSpec* plan = order >= 1 && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr;
            if (!plan) break;
            fft_forward_inplace(plan, task_shape_buffer, nullptr);
        }
        const ShapeArguments& a = task_shape;
        ch->Shape(spectra[1], a.j, a.b, a.iterations, a.long_overlap, a.weight, a.short_overlap, a.block_shaping,
                  a.transformed != 0, a.tone_off != 0);
        break;
    }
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

bool Clip2Ch::PostTask(int32_t code) {
    task.code = code;
    // Tested again here: the flag may have been cleared since the caller decided to split.
    if (!can_split(*this) || job->SkipWait()) return false;
    job->Post(job_code, this);
    return true;
}

void Clip2Ch::FinishTask(bool posted) {
    // A job thread that failed before or during the share leaves it to the caller.
    if (posted && job->Wait()) return;
    RunTask();
}

// A split transform: the halves clip against the split thresholds (the frame window of split
// frames, whose edges continue the frame's middle as the split makes each half's signal do), the
// join rebuilds the frame's edges against the whole-frame thresholds; a whole frame clips against
// the whole-frame thresholds.
void Clip2Ch::SubmitTransform(float* const frame[2], const float* const bounds[2], float* target, bool limit_only,
                              float level) {
    if (limit_only) {
        for (int c = 0; c < 2; ++c)
            if (channel_blocks[c]) channel_blocks[c]->LimitSimple(frame[c], bounds[c], false, level);
        return;
    }
    const float* halves = target ? target : bounds[0];
    task_frame = frame;
    task_bounds = bounds;
    task_target = const_cast<float*>(halves);
    task_flag = 0;
    task_level = level;
    if (!can_split(*this)) {
        TransformFrame(3, frame, bounds[0], false, level);
        return;
    }
    SplitFrame(frame, false);
    const bool posted = PostTask(kTaskTransform);
    TransformFrame(1, frame, halves, false, level);
    FinishTask(posted);
    JoinFrame(frame, bounds[0], false, level);
}

void Clip2Ch::SubmitTransformScaled(float* const frame[2], const float* const bounds[2]) {
    constexpr float kLevel = 8192.0f;
    // The halves take the engine's split thresholds (the owner's, else the transform target).
    const float* halves = clip_thresholds_split ? clip_thresholds_split : transform_target ? transform_target : bounds[0];
    task_frame = frame;
    task_bounds = bounds;
    task_target = const_cast<float*>(halves);
    task_flag = 0;
    task_level = kLevel;
    if (!can_split(*this)) {
        TransformFrameScaled(3, false, frame, bounds[0], false, kLevel);
        return;
    }
    SplitFrame(frame, false);
    const bool posted = PostTask(kTaskTransformScaled);
    TransformFrameScaled(1, false, frame, halves, false, kLevel);
    FinishTask(posted);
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
    const bool posted = PostTask(kTaskLimitChannel);
    channel(0);
    FinishTask(posted);
}
