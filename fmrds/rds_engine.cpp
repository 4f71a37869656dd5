// Construction, rate planning and teardown of the RDS encoder for the engine object.
#include "fmrds/rds_engine.h"

#include <new>

#include "fmrds/rds_settings.h"
#include "fmrds/rds_text.h"

// Both pointers stay null until everything has succeeded, so a failure at any step leaves the
// engine without RDS instead of half built.
bool create_rds_encoder(RdsEngine* engine, const RdsClock& clock, const char* scriptRoot, bool decodeThreads) {
    engine->rds = nullptr;
    engine->settings = nullptr;
    RDS* rds = new RDS;  // AlignedNew: null and the message on failure
    if (!rds) return false;
    if (!rds->Construct(clock, scriptRoot, decodeThreads)) {
        delete rds;
        return false;
    }
    RdsSettings* settings = new RdsSettings;
    if (!settings || !settings->Init(rds)) {
        delete settings;
        delete rds;
        return false;
    }
    // Reset needs the encoder that Init attached, so it comes after it.
    settings->Reset();
    engine->rds = rds;
    engine->settings = settings;
    return true;
}

void destroy_rds_encoder(RdsEngine* engine) {
    if (engine->rds)
        for (int c = 0; c < kRdsClassCount; ++c) RDS::Shutdown(engine->rds->texts[c]);
    delete engine->settings;
    delete engine->rds;
    engine->settings = nullptr;
    engine->rds = nullptr;
}

void plan_rds_sample_rates(RdsEngine* engine, int modeByte, int base31250, double generatorRate) {
    RdsSettings* s = engine->settings;
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!s || !(generatorRate > 0.0)) return;
    s->mod.mode.store(static_cast<uint8_t>(modeByte), std::memory_order_relaxed);
    s->SelectBaseFrequency(base31250);
    s->SetSampleRate(generatorRate);
}
