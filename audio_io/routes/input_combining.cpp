// Reading the input routes: availability, the read through the device rings and the rate
// followers, mixing of linked routes, backup switching and the signal-loss tone.
#include <algorithm>
#include <type_traits>
#include <cmath>
#include <cstring>

#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/sc_clock.h"
#include "dsp/resampler/rate_follower.h"

namespace {

bool has_status(const SubtargetBase& t) { return sc_has_text(t.statusText) || t.DeviceHasStatus(); }

void zero_output(float* out, int frames, int channels) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * static_cast<size_t>(channels));
}

}  // namespace

// Turns the time since the last call into the tone frames still owed, so that a lost input keeps
// the engine at real-time pace. Elapsed time grows here, and Advance charges the frames taken to
// freeRunConsumed. With 25 ms pending at 48000 and a quantum of 512, the 1200 frames are cut to
// 1024 and the other 176 stay owed for a later call.
int SCCombiner::FreeRunFrames(int rate, int quantum) {
    const int64_t now = sc_now_ns();
    freeRunRate = rate;
    freeRunQuantum = quantum;
    if (freeRunRestart) {
        freeRunRestart = false;
        freeRunLastNs = now;
        freeRunElapsed = freeRunConsumed = 0.0;
        return 0;
    }
    freeRunElapsed += static_cast<double>(now - freeRunLastNs) * 1e-9;
    freeRunLastNs = now;
    const double pending = freeRunElapsed - freeRunConsumed;
    // After a gap of more than a second the debt is written off instead of being played as one
    // long burst of late tone.
    if (pending > 1.0) {
        freeRunConsumed = freeRunElapsed;
        return 0;
    }
    if (pending <= 0.0 || rate <= 0) return 0;
    int frames = static_cast<int>(std::lround(pending * rate));
    const int q = std::max(quantum, 32);
    return frames - frames % q;
}

// Gives the frames that can be read from the ready targets together, so the smallest fill level
// wins; -1 means no answer. Each level is kept in lastAvailable, by which Advance later decides
// which targets to move, so this call has to come before Advance in a pass.
int SCCombiner::AvailableFrames(bool timed, InstanceAudioRoute& route, int quantum) {
    const int inst = route.instance;
    CombinerSubtarget& t0 = *targets_[0];
    int answer = -1;
    if (!t0.enabled.old_) return -1;
    for (int i = 0; i < kScSubtargets; ++i) {
        auto& t = *targets_[i];
        if (!t.enabled.old_ || !t.Ready()) continue;
        SCInputDevice* in = t.device->AsInputDevice();
        int a = -1;
        if (in) {
            if (timed) {
                const int len = in->ringLength.load();
                if (len > 0 && in->reading[inst].load()) {
                    a = in->writePosition.Observe() - in->instanceReadPosition[inst].Observe();
                    // A writer that has gone round sits below the reader: write 100 and read 900
                    // in a ring of 1024 give -800, and adding the length gives 224 frames.
                    if (a < 0) a += len;
                }
            } else {
                a = in->GetFillLevel(inst, routeSlot, i);
            }
        }
        if (a < 0) a = -1;
        t.lastAvailable.store(a);
        if (a >= 0 && (answer < 0 || a < answer)) answer = a;
        else if (i == 0 && a < 0) answer = -1;
    }
    // Without its first target the route has no signal of its own, whatever the other targets
    // hold: the tone's clock sets the pace, or the answer is -1.
    if (!t0.Ready()) {
        if (has_status(t0) && t0.freeRun)
            answer = FreeRunFrames(t0.sampleRate.old_, quantum);
        else
            answer = -1;
    }
    for (int i = 0; i < kScSubtargets; ++i) {
        SCCombiner* linked = targets_[i]->link;
        if (!linked || linked == this) continue;
        int b = linked->AvailableFrames(timed, route, quantum);
        if (b >= 0 && (answer < 0 || b < answer)) answer = b;
    }
    return answer;
}

// Moves the read positions in two steps around the copying. With readingMode the instance's
// position moves before the read, so that a timed AvailableFrames no longer counts these frames;
// without it the link's position, where ReadTargets starts, moves once the copying is over. Moving
// that one early would make ReadTargets skip the frames of this pass. Each step clears its own
// flag, so a repeated call moves nothing twice.
void SCCombiner::Advance(bool readingMode, int instance, int count) {
    for (int i = 0; i < kScSubtargets; ++i) {
        auto& t = *targets_[i];
        if (t.Ready() && t.lastAvailable.load() >= count) {
            SCInputDevice* in = t.device->AsInputDevice();
            if (!in) continue;
            RouteLink& link = in->Link(instance, routeSlot, i);
            int n = link.framesToRead.load();
            if (n < 0) n = count;
            const int len = in->ringLength.load();
            const bool ok = len > 0 && in->reading[instance].load() && n > 0;
            if (readingMode) {
                if (link.readyCopy.exchange(false) && ok)
                    in->instanceReadPosition[instance].Reset((in->instanceReadPosition[instance].Observe() + n) % len);
            } else {
                if (link.ready.exchange(false)) {
                    in->pendingFrames.fetch_sub(n);
                    if (ok) link.readPosition.Publish((link.readPosition.Observe() + n) % len);
                }
                t.lastAvailable.store(-1);
            }
        } else if (!readingMode) {
            t.lastAvailable.store(-1);
            // The tone's frames are charged to its clock here, in seconds; without this
            // FreeRunFrames would offer the same time again.
            if (i == 0 && !t.Ready() && has_status(t) && t.freeRun && freeRunRate >= 1)
                freeRunConsumed += static_cast<double>(count) / freeRunRate.load();
        }
    }
}

bool SCCombiner::Read(InstanceAudioRoute& route, int frames, int channels, float* out) {
    return ReadTargets(route, frames, channels, out, false);
}

void SCCombiner::WriteTone(int frames, int channels, float* out, bool add) {
    const int remembered = freeRunRate.load();
    const float rate = static_cast<float>(remembered > 0 ? remembered : 48000);
    const float pi = static_cast<float>(M_PI);
    for (int i = 0; i < frames; ++i) {
        toneLevel = std::clamp(toneLevel + toneLevelStep, 0.0f, 1.0f);
        const float value = 1024.0f * std::sin(4.0f * tonePhase) * toneLevel;
        for (int c = 0; c < channels; ++c) out[i * channels + c] = (add ? out[i * channels + c] : 0.0f) + value;
        tonePhase += 1000.0f / rate;
        if (tonePhase > pi) {
            // The sine takes four times the phase, so stepping back by pi is two whole periods and
            // leaves no click.
            tonePhase -= pi;
            ++toneHalfCycles;
            if (toneHalfCycles > toneInterval) {
                tonePhase = 0.0f;
                toneHalfCycles = 0;
                toneLevelStep = 250.0f / rate;
                toneLevel = 0.0f;
                toneInterval = std::min(toneInterval * 2, 4096);
            }
            if (toneHalfCycles == 64) toneLevelStep = -toneLevelStep;
            if (toneHalfCycles == 3072 && ++toneCycles >= 2) {
                toneCycles = 0;
                freeRunRestart = true;
            }
        }
    }
}

// Reads this route's first target, then lets the backup stand in for a silent input, then adds the
// linked routes; add mixes into out instead of overwriting it. False means that the device is not
// being read for this instance, and ExchangeAudio then marks the slot unusable.
bool SCCombiner::ReadTargets(InstanceAudioRoute& route, int m, int n, float* out, bool add) {
    const int inst = route.instance;
    m = std::clamp(m, 0, 4096);
    CombinerSubtarget& t0 = *targets_[0];
    bool wrote = false;
    // The warning tone says on air that the input is lost, unless the backup is on air instead;
    // it is never taken for the input's own signal when the backup decides.
    SCCombiner* b = backupRoute;
    const bool backupReady = b && b->targets_[0]->enabled.old_ && b->targets_[0]->Ready();
    const bool backupOnAir = backupReady && (switchedToBackup.load() || fadingBack);
    bool toneOnly = false;
    if (t0.enabled.old_) {
        if (t0.Ready()) {
            SCInputDevice* in = t0.device->AsInputDevice();
            if (!in || !in->reading[inst].load(std::memory_order_acquire)) return false;
            RouteLink& link = in->Link(inst, routeSlot, 0);
            RateFollower* f = (link.rateFollow.load(std::memory_order_acquire) && link.follower) ? link.follower : nullptr;
            int a = link.framesToRead.load();
            if (a < 0) a = m;
            // Through a follower the frames taken in need not match the m frames given out, so up
            // to 4096 are allowed; a straight copy must not run past the m frames of out.
            a = std::min(a, f ? 4096 : m);
            const int len = in->ringLength.load(std::memory_order_acquire);
            const int rp = link.readPosition.Observe();
            const int devch[2] = {t0.channelA.old_, t0.channelB.old_};
            // Without a follower the frames go straight to the output; through one, to the scratch.
            float* dst = f ? scratch_ : out;
            const bool accumulate = f ? false : add;
            const int dn = f ? 2 : n;
            for (int c = 0; c < dn; ++c) {
                const int dc = c < 2 ? devch[c] : -1;
                const float* ring = (dc >= 0 && dc < kScChannels && len > 0) ? in->rings[dc] : nullptr;
                if (!ring) {
                    if (!accumulate)
                        for (int i = 0; i < a; ++i) dst[i * dn + c] = 0.0f;
                    continue;
                }
                const float g = t0.gains[c < 2 ? c : 1];
                int p = rp % len;
                for (int i = 0; i < a; ++i) {
                    const float v = relaxed_get(ring, static_cast<size_t>(p)) * g;
                    if (accumulate)
                        dst[i * dn + c] += v;
                    else
                        dst[i * dn + c] = v;
                    if (++p >= len) p = 0;
                }
            }
            if (f) {
                Resample<2>& rs = f->resampler;
                for (int i = 0; i < a; ++i) rs.Push(scratch_ + 2 * i);
                for (int i = 0; i < m; ++i) {
                    if (!rs.CanProduce()) break;
                    float v[2];
                    rs.ProduceOutput(v);
                    for (int c = 0; c < n; ++c) {
                        if (add)
                            out[i * n + c] += v[c < 2 ? c : 1];
                        else
                            out[i * n + c] = v[c < 2 ? c : 1];
                    }
                }
            }
            t0.readDone = true;
            // While the device delivers, the tone's clock is held at its start, so that the next
            // loss does not owe tone for the time before it.
            freeRunRestart = true;
            wrote = true;
        } else if (has_status(t0) && t0.freeRun) {
            if (!backupOnAir) {
                WriteTone(m, n, out, add);
                wrote = true;
            }
            toneOnly = !add;
        } else {
            freeRunRestart = true;
        }
    }
    if (!wrote && !add) zero_output(out, m, n);

    if (backupReady) {
        const float r = static_cast<float>(b->targets_[0]->sampleRate.old_);
        bool signal = false;
        // One sample above the threshold counts as signal. The tone is left out, or a failed input
        // would look alive and hold off the backup.
        for (int i = 0; i < m * n && !signal && !toneOnly; ++i) signal = std::fabs(out[i]) > backupThreshold;
        if (signal) {
            silenceSoFar = 0.0f;
            if (switchedToBackup.load() && !fadingBack) {
                switchedToBackup.store(false);
                fadingBack = true;
                backupGainStep = -1.0f / std::max(r * fadeBackTime, 1.0f);
            }
        } else if (!switchedToBackup.load()) {
            // Silence adds up in audio time: passes of 4096 frames at 48000 count 0.085 s each, so
            // a minimum of 65 s is reached on the 762nd.
            silenceSoFar += static_cast<float>(m) / std::max(r, 1.0f);
            if (silenceSoFar >= minimumSilence) {
                switchedToBackup.store(true);
                backupGain = 0.0f;
                backupGainStep = 1.0f / std::max(r * fadeInTime, 1.0f);
            }
        }
        const int floats = std::min(m * n, kCombinerBackupFloats);
        std::memset(backupBuffer, 0, sizeof(float) * static_cast<size_t>(floats));
        // The backup is read even while it is off the air, which keeps its follower's resampler
        // fed for a switch at any moment.
        b->ReadTargets(route, floats / std::max(n, 1), n, backupBuffer, false);
        if (switchedToBackup.load() || fadingBack) {
            for (int i = 0; i < floats / std::max(n, 1); ++i) {
                for (int c = 0; c < n; ++c) out[i * n + c] += backupBuffer[i * n + c] * backupGain;
                backupGain = std::clamp(backupGain + backupGainStep, 0.0f, 1.0f);
                if (fadingBack && backupGain <= 0.0f) {
                    fadingBack = false;
                    backupGainStep = 0.0f;
                }
            }
        }
    }

    for (int i = 0; i < kScSubtargets; ++i) {
        SCCombiner* linked = targets_[i]->link;
        if (!linked || linked == this || !linked->targets_[0]->enabled.old_) continue;
        linked->ReadTargets(route, m, n, out, true);
        wrote = true;
    }
    return true;
}
