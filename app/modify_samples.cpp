// The per-block entry: every block of input audio reaches the engine through
// Orlavex::Modify_samples. It decodes an FM multiplex input when asked to, converts the block's
// sample format to floats at 16-bit scale (full scale 32768.0), hands the block to the engine's
// per-block feed, converts the processed block back with dither, mutes the start after a change
// of rate or quality, and services the web and RDS servers. Work that may block (bringing the
// network servers in step, the model's load figures) is raised as a request for the main loop.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/application.h"
#include "app/process_modes.h"
#include "app/sample_format.h"
#include "audio_io/routes/engine_io.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"
#include "platform/thread_failure.h"
#include "engine/instance/tilt.h"
#include "fmrds/rds_settings.h"
#include "fmrds/uecp_server.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "web/server/web_server.h"

namespace {
// Identifiers of the resampler displays.
constexpr int kResampleViewId = PARAM_resample_view;
constexpr int kInput2ResampleViewId = PARAM_input2_resample_view;
constexpr int kOutputResampleViewId = PARAM_resample_view_NORMAL;

// The multiplex path is taken only above this rate: a 192000 Hz block qualifies, one at exactly
// 120000 Hz does not.
constexpr int kMpxRate = 120000;
// Frames handled per round of the decoders; each row of mpx_scratch has to hold at least this many
// samples.
constexpr int kMpxChunk = 256;
// Audio time after which the engine's block-start refresh is due again.
constexpr double kRefreshSeconds = 0.022857142857142857;

// The engine's resampler status records take what the sound routes' followers show (Input,
// Input 2, the HD output), value by value.
void take_follower_status(const EngineAudioIo* io, Common* c) {
    if (!io) return;
    for (int k = 0; k < 3; ++k) {
        const FollowerStatus& from = io->followerStatus[k];
        Common::ResamplerStatus& to = c->resamplerStatus[k];
        // Each value is an atomic of its own and is copied relaxed, so a reader may see a mix of
        // old and new values but not a torn one.
        for (int i = 0; i < FollowerStatus::kValues; ++i)
            to.values[i].store(from.values[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        to.locked.store(from.locked.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
}

// Looks the display up by id and hands it a plain copy of the atomics. An id that is absent, or
// that belongs to a parameter of another type, fails the cast and is passed over.
void hand_resampler_status(ParSet* set, int id, const Common::ResamplerStatus& s) {
    if (!set) return;
    auto* view = dynamic_cast<PResample*>(set->GetParam(id));
    if (!view) return;
    float v[PResample::kStatusCount];
    for (int i = 0; i < PResample::kStatusCount; ++i) v[i] = s.values[i].load(std::memory_order_relaxed);
    view->SetStatus(s.locked.load(std::memory_order_relaxed), v);
}
}  // namespace

using sample_format::round_half_away;

// A non-null mpx_work marks the decoders as built, so a repeated call does not replace filters
// that are in use.
void Orlavex::CreateMpxDecoders() {
    if (mpx_work) return;
    mpx_work = create_mpx_decoders(mpx_decoders);
}

void Orlavex::FreeMpxDecoders() {
    // The pilot filters are tested too, because building can leave filters behind even when the
    // work buffer came back null. Clearing mpx_work afterwards lets CreateMpxDecoders build again.
    if (!mpx_work && !mpx_decoders[0].pilot_filter && !mpx_decoders[1].pilot_filter) return;
    free_mpx_decoders(mpx_decoders, mpx_work);
    mpx_work = nullptr;
}

// Carries out what the audio path only requested. Without the engine object just the network
// request is served, and the engine's own requests stay raised; the codec feed and the noise print
// slots are attended to on every call, not on request.
void Orlavex::RunPendingServices() {
    if (network_request.Take()) ApplyNetworkServices();
    Common* c = EngineCore();
    if (!c) return;
    if (c->requests.loadFigures.Take() && model) model->UpdateLoadFigures(c);
    if (c->requests.outputRouting.Take() && model) model->UpdateOutputRouting(c);
    if (model) model->UpdateCodecFeed(c);
    c->PrepareNoisePrintSlots();
}

void Orlavex::Modify_samples(int, const float* input, const float* second, int frames, int bits, int channels,
                             int rate, void* output, int, int) {
    if (Common* c = EngineCore()) {
        ModifySamplesCore(c, input, second, frames, bits, channels, rate, output);
        return;
    }
    // Without the engine object: the engine values count the frames, or the block passes through.
    InstanceEngine* e = EngineValues();
    // Size of the block in bytes, widened to long before multiplying: 512 stereo frames of 24 bits
    // give 512 x 2 x 24 / 8 = 3072.
    const long bytes = static_cast<long>(frames) * channels * bits / 8;
    if (e == nullptr) {
        // memmove, not memcpy, since the caller's output may overlap its input; the same buffer
        // for both needs no copy at all.
        if (output && output != input && bytes > 0) std::memmove(output, input, static_cast<size_t>(bytes));
        TakePendingSamples(frames, false);
        return;
    }
    network_request.Raise();
    audio_arriving.store(true, std::memory_order_relaxed);
    if (not_ready.load(std::memory_order_acquire)) return;
    try {
        if (bits == 32 && frames > 0 && channels > 0 && output) {
            // FeedBlock is handed the output buffer and works there, so the input has to be copied
            // over first when the two differ.
            if (output != input) std::memmove(output, input, static_cast<size_t>(bytes));
            e->FeedBlock(static_cast<float*>(output), true, frames, second, static_cast<float>(rate));
        } else if (bits == 32 && frames > 0) {
            e->frames_fed.fetch_add(frames, std::memory_order_relaxed);
        }
        TakePendingSamples(frames, false);
        std::unique_lock<std::mutex> lock(services_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            if (web_server) {
                web_server->ApplyAffinity(e->affinity_server);
                web_server->WakeSessions();
            }
            for (UecpServer* s : uecp_servers)
                if (s) s->SetAffinity(e->affinity_server);
        }
        ApplySchedulerAffinity(e->affinity_gui);
    } catch (...) {
        record_last_error("Modify_samples call internal");
        count_error();
    }
}

// Decides whether this block restarts the engine's per-block refresh, and updates the counters, so
// it must run exactly once per fed block. The count covers earlier blocks only: at 48000 Hz the
// limit is about 1097 frames, so after a refresh 512-frame blocks see 512, 1024 and then 1536,
// which makes every third block due. A pending mute makes every block due.
bool Orlavex::RefreshDue(Common* c, int frames, int rate) {
    bool due = refresh_due || rate != refresh_rate || muting;
    // The exchange reads and clears the request in one step, so a request raised by another thread
    // at the same moment is either taken now or left for the next block.
    if (c->displayRestartRequest.exchange(0, std::memory_order_acq_rel)) due = true;
    if (static_cast<double>(frames_since_refresh) >= kRefreshSeconds * rate) due = true;
    if (due) {
        refresh_rate = rate;
        frames_since_refresh = 0;
    }
    frames_since_refresh += frames > 0 ? frames : 0;
    refresh_due = false;
    return due;
}

// Fills conversionBuffer, which the caller must already have grown to at least count floats. The
// 32-bit case copies without scaling, so such input has to arrive at 16-bit scale already.
void Orlavex::ConvertIn(Common* c, const void* input, int count, int bits) {
    float* dst = c->conversionBuffer;
    switch (bits) {
        case 32:
            std::memcpy(dst, input, static_cast<size_t>(count) * sizeof(float));
            break;
        case 16: {
            const auto* s = static_cast<const int16_t*>(input);
            for (int i = 0; i < count; ++i) dst[i] = static_cast<float>(s[i]);
            break;
        }
        case 24: {
            const auto* b = static_cast<const uint8_t*>(input);
            for (int i = 0; i < count; ++i, b += 3) {
                float sum = 0.0f;
                // Builds the little-endian sample from its lowest byte up: each step moves the
                // earlier bytes one byte down behind the point, leaving a value from 0 to just
                // under 256. Bytes 00 00 C0 give 192, which wraps to -64 and scales to -16384. All
                // 24 bits fit a float's mantissa, so nothing is lost.
                for (int k = 0; k < 3; ++k) sum = sum / 256.0f + static_cast<float>(b[k]);
                if (sum >= 128.0f) sum -= 256.0f;
                dst[i] = sum * 256.0f;
            }
            break;
        }
        case 8: {
            const auto* s = static_cast<const uint8_t*>(input);
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            for (int i = 0; i < count; ++i) dst[i] = (static_cast<float>(s[i]) - 128.0f) * 256.0f;
            break;
        }
        default:
            break;
    }
}

// Writes the processed block in the caller's format. The output gain, the dither and the clamp
// apply to the integer formats only; 32-bit floats leave exactly as the engine left them.
void Orlavex::ConvertOut(Common* c, void* output, int count, int bits) {
    const float* src = c->conversionBuffer;
    const float g = c->frameworkB ? c->frameworkB->output_gain.load(std::memory_order_relaxed) : 1.0f;
    switch (bits) {
        case 32:
            std::memcpy(output, src, static_cast<size_t>(count) * sizeof(float));
            break;
        case 16: {
            auto* d = static_cast<int16_t*>(output);
            for (int i = 0; i < count; ++i) {
                // The clamp comes after gain and dither, since either can push a full-scale sample
                // past the 16-bit range, and converting an out-of-range float to an integer is
                // undefined.
                const float x = std::clamp(g * src[i] + NextDither(), -32768.0f, 32767.0f);
                d[i] = static_cast<int16_t>(round_half_away(x));
            }
            break;
        }
        case 24: {
            auto* b = static_cast<uint8_t*>(output);
            for (int i = 0; i < count; ++i, b += 3) {
                // Rounded half away from zero, as the 16-bit path does (adding 0.5 and truncating
                // toward zero would round negative samples up).
                const float x = std::clamp(g * src[i] * 256.0f + NextDither(), -8388608.0f, 8388607.0f);
                // The second clamp holds the range whatever the rounding returned. Going through
                // int32_t to uint32_t keeps the two's complement pattern, so the low three bytes
                // are the sample: -1 is written as FF FF FF.
                const auto v = static_cast<uint32_t>(static_cast<int32_t>(std::clamp(
                    static_cast<double>(round_half_away(x)), -8388608.0, 8388607.0)));
                b[0] = static_cast<uint8_t>(v);
                b[1] = static_cast<uint8_t>(v >> 8);
                b[2] = static_cast<uint8_t>(v >> 16);
            }
            break;
        }
        case 8: {
            auto* d = static_cast<uint8_t*>(output);
            for (int i = 0; i < count; ++i) {
                // Clamped while still signed, then moved to the unsigned centre: 16384 becomes 64
                // and is stored as 192, and the ends -128 and 127 become 0 and 255.
                const float x = std::clamp(g * src[i] / 256.0f + NextDither(), -128.0f, 127.0f);
                d[i] = static_cast<uint8_t>(round_half_away(x + 128.0f));
            }
            break;
        }
        default:
            break;
    }
}

// Chooses the decoders and their sources once for the whole block, then works through it in
// chunks: tilt correction into mpx_scratch, the displays, and last the stereo decoding, which may
// overwrite the input. The second stream is read with the same channel stride as the input, so it
// must have the same layout.
void Orlavex::RunMpxDecoders(Common* c, float* input, const float* second, int frames, int channels, int rate) {
    const Common::EntrySettings& s = c->entry;
    const bool two = s.mpxTwoDecoders.load(std::memory_order_relaxed) != 0;
    const int selected = s.mpxSelected.load(std::memory_order_relaxed) == 1 ? 1 : 0;
    const float frate = static_cast<float>(rate);
    // Cycles of the 19 kHz stereo pilot per sample, the step of the decoder's oscillator: at
    // 192000 Hz about 0.099.
    const float inc = 19000.0f / frate;
    const int mode = s.mpxMode.load(std::memory_order_relaxed);
    History* h = c->history;

    // The decoders that run, the selected one first, and what each needs.
    struct Run {
        int k;
        bool feeds, fromSecond, decode;
        float offset;
    } runs[2];
    int count = 0;
    bool sourceUsed[2] = {false, false};
    // With one decoder only number 0 can run. With two and number 1 selected the order is 1, 0.
    const int order[2] = {two ? selected : 0, two ? 1 - selected : 1};
    for (int r = 0; r < (two ? 2 : 1); ++r) {
        const int k = order[r];
        const bool enabled = k == 0 ? s.mpx0Enabled.load(std::memory_order_relaxed) != 0
                                    : s.mpx1Enabled.load(std::memory_order_relaxed) != 0;
        if (!enabled) continue;
        const int sourceSetting = k == 0 ? s.mpx0Source.load(std::memory_order_relaxed)
                                         : s.mpx1Source.load(std::memory_order_relaxed);
        Run& run = runs[count++];
        run.k = k;
        // At most one decoder may write over the input: with two it is the selected one, with one
        // it depends on the setting.
        run.feeds = two ? k == selected : s.mpx0ToAudio.load(std::memory_order_relaxed) != 0;
        // Falls back to the main input when there is no second stream, whatever the source setting
        // says.
        run.fromSecond = sourceSetting != 1 && second != nullptr;
        // Decoding writes a left and a right sample per frame, hence the demand for two channels.
        // The pilot filter is null when building that decoder failed; the decoder then still feeds
        // its spectrum and display.
        run.decode = (s.mpx0ToAudio.load(std::memory_order_relaxed) || two) && channels == 2 &&
                     mpx_decoders[k].pilot_filter != nullptr;
        run.offset = s.mpxPhaseOffset[k].load(std::memory_order_relaxed);
        sourceUsed[run.fromSecond ? 1 : 0] = true;
    }

    for (int start = 0; start < frames; start += kMpxChunk) {
        // The last chunk takes what is left: 600 frames run as 256, 256 and 88.
        const int n = std::min(kMpxChunk, frames - start);
        // 1. Each source's MPX samples of the chunk, through its tilt correction when that is on.
        // Both sources are read before any decoder writes its stereo over the input, and a source
        // shared by two decoders is corrected once.
        for (int src = 0; src < 2; ++src) {
            if (!sourceUsed[src]) continue;
            const float* samples = src ? second : input;
            const bool tiltOn = src ? s.input2TiltOn.load(std::memory_order_relaxed) != 0
                                    : s.inputTiltOn.load(std::memory_order_relaxed) != 0;
            Tilt* tilt = src ? c->tiltInput2 : c->tiltInput1;
            OldSamples* tiltRaw = h ? (src ? h->input2Wave : h->input1Wave) : nullptr;
            OldSamples* tiltCorrected = h ? (src ? h->input2Detilted : h->input1Detilted) : nullptr;
            for (int i = 0; i < n; ++i) {
                // Only the first channel of each frame carries the multiplex signal that is read
                // here.
                float x = samples[static_cast<size_t>(start + i) * channels];
                if (tiltOn) {
                    if (tiltRaw) tiltRaw->Push(x);
                    // The filter keeps state from sample to sample, so every sample must pass
                    // through it once and in order.
                    if (tilt) x = tilt->ProcessSample(0, x);
                    if (tiltCorrected) tiltCorrected->Push(x);
                    if (tiltRaw) tiltRaw->MoveReadersToWrite();
                    if (tiltCorrected) tiltCorrected->MoveReadersToWrite();
                }
                mpx_scratch[src][i] = x;
            }
        }
        for (int r = 0; r < count; ++r) {
            const Run& run = runs[r];
            const float* scratch = mpx_scratch[run.fromSecond ? 1 : 0];
            // The displays belong to the decoder's number, not to its source: decoder 0 draws on
            // the input 1 displays even while it reads the second stream.
            Rf* rf = h ? (run.k == 0 ? h->input1Rf : h->input2Rf) : nullptr;
            OldSamples* display = h ? (run.k == 0 ? h->input1Mpx : h->input2Mpx) : nullptr;
            OldSamples* decodedRing = h ? (run.k == 0 ? h->input1MpxSlow : h->input2MpxSlow) : nullptr;
            // 2. The RF spectrum and the oversampled display ring.
            if (rf) rf->sampleRate = frate;
            if (display) display->SetLevel(0.0f);
            if (decodedRing) decodedRing->SetLevel(0.0f);
            for (int i = 0; i < n; ++i) {
                if (rf) rf->AddSample(scratch[i]);
                if (display) display->PushOversampled(scratch[i]);
            }
            if (display) display->MoveReadersToWrite();
            // 3. Stereo decoding.
            if (!run.decode) continue;
            MpxDecoder& dec = mpx_decoders[run.k];
            dec.SetRate(frate);
            for (int i = 0; i < n; ++i) {
                float left = 0.0f, right = 0.0f;
                dec.Decode(scratch[i], inc, mode, run.offset, &left, &right);
                if (run.feeds) {
                    // The fixed stride of 2 holds because run.decode requires exactly two
                    // channels.
                    float* frame = input + static_cast<size_t>(start + i) * 2;
                    frame[0] = left;
                    frame[1] = right;
                }
                if (decodedRing) decodedRing->Push(left);
            }
            if (decodedRing) decodedRing->MoveReadersToWrite();
        }
    }
    // ModifySamplesCore clears this flag at the start of each block, so it is set only while
    // decoded stereo really replaces the input.
    for (int r = 0; r < count; ++r)
        if (runs[r].decode && runs[r].feeds) c->decodedAudioInUse.store(1, std::memory_order_relaxed);
}

// Takes one block through the engine: the input is converted into conversionBuffer, the engine is
// handed that buffer, and the result is converted from it to output. With multiplex decoding the
// caller's input buffer is itself overwritten, so it must be writable.
void Orlavex::ModifySamplesCore(Common* c, const float* input, const float* second, int frames, int bits,
                                int channels, int rate, void* output) {
    // 2. Network services are brought in step by the main loop.
    network_request.Raise();
    c->decodedAudioInUse.store(0, std::memory_order_relaxed);
    // 3. MPX decoders. The decoded stereo replaces the input frames (floats only).
    if (rate > kMpxRate && c->entry.mpx0Enabled.load(std::memory_order_relaxed) && bits == 32 && input &&
        frames > 0 && channels > 0)
        RunMpxDecoders(c, const_cast<float*>(input), second, frames, channels, rate);
    // 4.
    audio_arriving.store(true, std::memory_order_relaxed);
    if (not_ready.load(std::memory_order_acquire)) return;
    // 5. Overload watchdog (processor time of the process).
    const std::clock_t now = std::clock();
    // last_clock is set again at the end of the block, so this is the processor time that all
    // threads of the process used since then, including this block's multiplex decoding. POSIX
    // counts a million clock units per second, so 1500000 is 1.5 s. A clock that went backwards
    // counts as 0.
    const double d = now > last_clock ? static_cast<double>(now - last_clock) : 0.0;
    last_clock = now;
    if (c->engineSettings.overloadWatchdog && d / 1000000.0 > c->engineSettings.overloadLimit) {
        muting = true;
        // No real rate equals -1, so the mute step below sees a change and starts a full mute
        // again.
        mute_rate = -1;
    }
    int syncFlag = 0;
    bool fed = false;
    const int count = frames > 0 && channels > 0 ? frames * channels : 0;
    try {
        // 6. Feed preparation.
        frames_total += frames > 0 ? frames : 0;
        c->channelCount = channels;
        const int64_t need = 2LL * count;
        // The buffer only grows, and its old content is not kept. If the allocation fails the
        // capacity becomes 0, so this block skips the engine and the next one tries again.
        if (c->conversionCapacity < need) {
            std::free(c->conversionBuffer);
            c->conversionBuffer = static_cast<float*>(std::calloc(static_cast<size_t>(need), sizeof(float)));
            c->conversionCapacity = c->conversionBuffer ? need : 0;
        }
        if (count > 0 && c->conversionBuffer && input) {
            // 7. Convert in.
            ConvertIn(c, input, count, bits);
            // 8. Resampler displays of the inputs.
            take_follower_status(audio_engine, c);
            hand_resampler_status(par_set, kResampleViewId, c->resamplerStatus[0]);
            if (!plm_mode) hand_resampler_status(par_set, kInput2ResampleViewId, c->resamplerStatus[1]);
            // 9. Engine feed. The inputs' tilt corrections take the settings' time constants
            // first (their filter states stay).
            for (Tilt* t : {c->tiltInput1, c->tiltInput2})
                if (t) t->Update();
            const bool restart = RefreshDue(c, frames, rate);
            const float frate = static_cast<float>(rate);
            // The second stream goes into the engine as audio unless the settings reserve it for
            // external RDS. In that case it serves only the RDS sync, and only above 120000 Hz,
            // while the engine is fed the main input alone.
            if (!c->engineSettings.input2ExternalRds && second) {
                c->ProcessInputBlock(c->conversionBuffer, restart, frames, second, frate);
            } else {
                if (second && rate > kMpxRate) {
                    c->RunRdsSync(second, frames, channels, frate);
                    syncFlag = 1;
                }
                c->ProcessInputBlockResampled(c->conversionBuffer, restart, frames, frate);
            }
            // 10. Output resampler display.
            if (!plm_mode && !vlk_mode) hand_resampler_status(par_set, kOutputResampleViewId, c->resamplerStatus[2]);
            // 11. Convert back.
            if (output) ConvertOut(c, output, count, bits);
        }
        // 12. Per-block services. A reconciliation of the servers in progress holds the lock:
        // this block leaves them alone rather than wait.
        std::unique_lock<std::mutex> lock(services_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            if (InstanceEngine* e = EngineValues()) {
                if (web_server) {
                    web_server->ApplyAffinity(e->affinity_server);
                    web_server->WakeSessions();
                }
                for (UecpServer* s : uecp_servers)
                    if (s) s->SetAffinity(e->affinity_server);
            }
        }
        if (InstanceEngine* e = EngineValues()) ApplySchedulerAffinity(e->affinity_gui);
        // Reached only when nothing threw; after an exception the mute step is skipped and its
        // countdown stays where it was.
        fed = true;
    } catch (...) {
        record_last_error("Modify_samples call internal");
        count_error();
        syncFlag = 0;
    }
    // 13. Start-up mute: silence from the start of the block.
    if (fed) {
        const float quality = c->engineSettings.quality2;
        // A new rate or quality starts the mute over, even if an earlier one is still counting
        // down.
        if (rate != mute_rate || quality != mute_quality) {
            mute_rate = rate;
            mute_quality = quality;
            mute_remaining = c->engineSettings.muteLength;
        }
        if (mute_remaining > 0) {
            // The countdown is in samples across all channels, not frames. With a length of 3000
            // and blocks of 512 stereo frames, two blocks of 1024 are silenced in full, then the
            // first 952 samples of the third.
            const int n = std::min(mute_remaining, count);
            if (output && n > 0) {
                if (bits == 8)
                    std::memset(output, 128, static_cast<size_t>(n));  // unsigned silence
                else if (bits == 32 || bits == 16 || bits == 24)
                    std::memset(output, 0, static_cast<size_t>(n) * static_cast<size_t>(bits / 8));
            }
            mute_remaining -= n;
            // Ending the mute also ends the forced refresh of every block in RefreshDue.
            if (mute_remaining == 0) muting = false;
        }
    }
    // 14.
    last_clock = std::clock();
    c->requests.loadFigures.Raise();
    if (c->rdsSettings) c->rdsSettings->SetMpxSyncActive(syncFlag);
    TakePendingSamples(frames, false);
}
