// The engine's per-block values of framework B's collect loop: meter and history switches, the
// transmitter tilt switch, the output routes, the FM output device's delay line and the output
// level watches. Runs on the feeding thread between blocks; every value the collect thread reads
// is an atomic, so a block sees either the old or the new value of each.
#include "audio_io/io_settings.h"
#include "engine/frameworks/collect_services.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/old_samples.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

template <typename T>
void copy(std::atomic<T>& to, const std::atomic<T>& from) {
    to.store(from.load(kRelaxed), kRelaxed);
}

}  // namespace

void Common::ApplyCollectSettings() {
    Framework* fw = frameworkB;
    if (!fw) return;
    CollectServices& sv = fw->Services();
    CollectMeters& m = sv.meters;
    CollectIoSettings& io = sv.io;
    const CollectSettings& c = collect;

    // Meters and histories of the transmitter output.
    m.loudness_on.store(engineSettings.itu1770Display ? 1 : 0, kRelaxed);
    m.rf_on.store(engineSettings.outputFmRfOn ? 1 : 0, kRelaxed);
    copy(m.level_metering, c.levelMetering);
    copy(m.power_on, c.powerMeter);
    const bool external = !c.ownMeter.load(kRelaxed) && c.externalMeterOn.load(kRelaxed) &&
                          c.externalMeterIndex.load(kRelaxed) >= 0;
    m.external_meter.store(external ? 1 : 0, kRelaxed);
    copy(m.history_gain, c.historyGain);
    fw->tilt_switch.store(entry.fmOutputTiltOn.load(kRelaxed) ? 1 : 0, kRelaxed);
    // Chain B's taps run at the block rate of the current plan.
    const float blockRate = chainContexts[1].sampleRate;
    if (blockRate > 0.0f)
        for (OldSamples* r : {inputHistory, clipIndicatorHistory})
            if (r && r->workingRate.load(kRelaxed) != blockRate) r->SetRate(blockRate);

    // Output routes: the normal output (2), the low-latency output (3), the FM output device (4)
    // and the streaming output (5). A route that opens again fades in from silence.
    bool enabled[6] = {};
    if (ioSettings) {
        enabled[2] = ioSettings->normalOutputEnabled.load(kRelaxed) != 0;
        enabled[3] = ioSettings->lqllEnabled.load(kRelaxed) != 0;
        enabled[4] = ioSettings->dsoEnabled.load(kRelaxed) != 0;
        enabled[5] = ioSettings->streamingEnabled;
    }
    for (int s = 0; s < 6; ++s) {
        CollectRouteSettings& r = io.routes[s];
        const bool was = r.enabled.load(kRelaxed) != 0;
        if (enabled[s] && !was) sv.fades[s].restart.store(1, std::memory_order_release);
        r.enabled.store(enabled[s] ? 1 : 0, kRelaxed);
        copy(r.gain, c.routes[s].gain);
        copy(r.second_gain, c.routes[s].secondGain);
        copy(r.separate_gain, c.routes[s].separateGain);
        copy(r.fade_step, c.routes[s].fadeStep);
    }
    copy(io.output_hold, c.outputHold);
    copy(io.slot2_reserved, c.slot2Reserved);
    copy(io.whole_frame, c.wholeFrame);

    // The FM output device's delay line, rate reduction and offset.
    copy(io.delay_on, c.delayOn);
    copy(io.delay_channel, c.delayChannel);
    copy(io.delay, c.delay);
    copy(io.polarity, c.polarity);
    copy(io.decimate, c.decimate);
    copy(io.offset_count, c.offsetCount);
    copy(io.offset_factor, c.offsetFactor);

    // Output level watches.
    for (int w = 0; w < 2; ++w) {
        copy(io.watches[w].on, c.watches[w].on);
        copy(io.watches[w].low, c.watches[w].low);
        copy(io.watches[w].high, c.watches[w].high);
        copy(io.watches[w].time, c.watches[w].time);
    }
}
