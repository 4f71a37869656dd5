/*
 * Builds and tears down the audio blocks of one processing chain and ties them to their settings
 * records, history rings and shared state. Create makes the chain-wide blocks through Make, which
 * notes them for deletion, and in the main chain also worker 0's set through CreateOutputBlocks;
 * other sets come from separate calls of that method. The order inside Create matters, because
 * records, carries and buffers must exist before the blocks that receive their addresses. Destroy
 * stops the threads first, then removes the worker sets, the chain-wide blocks and lastly the
 * carries.
 */
#include "engine/frameworks/processing_chain.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "dsp/agc/agc_blocks.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/bass/bass_blocks.h"
#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/common/spectrum_record.h"
#include "dsp/dadiruzadud/dadiruzadud.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/filters/output_filter.h"
#include "dsp/filters/output_filter_iir.h"
#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/loudness/loudness_blocks.h"
#include "dsp/multiband/multiband_blocks.h"
#include "dsp/noise/pnr.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/reverb/reverb_blocks.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/zivirazid/declip_block.h"
#include "engine/chain_blocks/clip_jobs.h"
#include "engine/chain_blocks/declip_jobs.h"
#include "engine/chain_blocks/exciter_jobs.h"
#include "engine/analysis/history.h"
#include "engine/instance/affinity_entry.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "platform/fft_table.h"
#include "engine/multiplex/mpx.h"

// The fake-stereo delay reads the settings object's channel-delay record as its own.
using ChannelDelayRecord = decltype(AudioSubchainSettings::channelDelay);
// Create passes the address of this record as a void pointer, so the compiler would not notice a
// changed field order or size by itself; this check makes such a change fail to build.
static_assert(sizeof(ChannelDelayRecord) == sizeof(ChannelDelaySettings) &&
                  offsetof(ChannelDelayRecord, on) == offsetof(ChannelDelaySettings, on) &&
                  offsetof(ChannelDelayRecord, leftDelay) == offsetof(ChannelDelaySettings, delay),
              "channel-delay record layout");

// ---- Construction and teardown --------------------------------------------------------------

namespace {

// The count is in floats, not bytes, and the result can be null. The memory goes back through
// aligned_free, not delete.
float* alloc_zeroed(size_t floats) {
    return static_cast<float*>(aligned_alloc_zeroed(floats * sizeof(float), 64));
}

// A cleared magnitude history of a spectral block (zero pages; null when it cannot be had).
SpectrumHistory* make_spectrum_history() {
    void* p = aligned_alloc_zeroed(sizeof(SpectrumHistory), 64);
    // Because the object is placed in aligned memory, teardown has to call its destructor by hand
    // and then aligned_free; a plain delete would not match.
    return p ? new (p) SpectrumHistory : nullptr;
}

// Gives zeroed memory only and runs no constructor; the caller fills the record or constructs an
// object in it.
void* alloc_record(size_t bytes) {
    return aligned_alloc_zeroed(bytes, 64);
}

constexpr size_t kEnhancerWorkBytes = 4096;

}  // namespace

void EmphasisSettings::SetDefaults(EmphasisSettings* r) {
    if (!r) return;
    // Has to come first: it clears the whole record, so a default other than zero written earlier
    // would be lost.
    std::memset(r, 0, sizeof(*r));
    for (int32_t& i : r->indices) i = -1;
    std::memset(r->indexTables, 0xFF, sizeof(r->indexTables));
    for (auto& g : r->groups)
        for (float& v : g) v = -1.0f;
    r->size = 256;
    r->count = 12;
    // k runs on through the whole array: 10.0 at 0 to 12, 1.0 at 13 to 22, and the four single
    // values at 23 to 26. That fills the 27 entries exactly, so a value added here needs a larger
    // array.
    int k = 0;
    for (int i = 0; i < 13; ++i) r->values[k++] = 10.0f;
    for (int i = 0; i < 10; ++i) r->values[k++] = 1.0f;
    r->values[k++] = 0.5f;
    r->values[k++] = 0.5f;
    r->values[k++] = 1.0f;
    r->values[k++] = 6.0f;
    r->single[0] = 16.0f;
    r->single[1] = 16000.0f;
    r->single[2] = 6.0f;
    r->flags[0] = r->flags[1] = 1;
    // This points into the record itself. A bytewise copy would still refer to the values of the
    // record it was copied from, so a copy needs its pointer set again.
    r->valuesPointer = r->values;
}

ProcessingChain::ProcessingChain() {
    SetOwner(this);
    // Optional: without it the compressors never combine.
    combineBuffers = alloc_zeroed(kCombineSlots * kCombineFloats);
    // Eight slots of 9 x 2 x 4224 = 76,032 floats make 608,256 floats, or 2,433,024 bytes. After a
    // failure the chain is still usable: CombineBuffer then returns null for any slot.
    if (!combineBuffers) std::printf("Memory allocation of size %d failed.\n", int(kCombineSlots * kCombineFloats * sizeof(float)));
}

ProcessingChain::~ProcessingChain() {
    Destroy();
    // These buffers belong to the object and not to one Create, so Destroy leaves them alone and
    // they outlast a rebuild. They are freed only after Destroy has stopped the threads.
    aligned_free(combineBuffers);
    combineBuffers = nullptr;
}

// Fills the slots with pointers to the worker's own job records, so a post or a completion made
// through a slot acts on the real job. Only the thread value is a copy, read at the time of the
// call; slots filled before the job thread starts do not pick it up later.
void ProcessingChain::MultibandJobSlots(int w, Multiband3JobSlot (&slots)[2]) {
    for (int k = 0; k < 2; ++k) {
        ChainJob& j = Job(w, k);
        slots[k].thread = j.thread.load(std::memory_order_acquire);
        slots[k].start = &j.go;
        slots[k].done = &j.done;
        slots[k].jobCode = &j.jobCode;
        slots[k].failed = &j.failed;
    }
}

// Builds a chain-wide block and enters it in owned_, from which Destroy deletes it through an
// Audio pointer; T must therefore derive from Audio. Arguments are taken by value, so a block that
// has to see later changes must be given an address.
template <class T, class... Args>
T* ProcessingChain::Make(Args... args) {
    T* b = new T(args...);
    // Destroy deletes just the blocks entered here, so kMaxOwned has to stay at or above the
    // number of blocks a chain makes.
    if (b && ownedCount_ < kMaxOwned) owned_[ownedCount_++] = b;
    return b;
}

// Works like Make but keeps a list per worker, so that Destroy can delete a worker's blocks ahead
// of the chain-wide ones. A set of the main chain takes 26 of the 32 entries, a low-latency set
// 22, as it has no clipper and no three hard limiters.
template <class T, class... Args>
T* ProcessingChain::MakeForWorker(int w, Args... args) {
    T* b = new T(args...);
    if (b && workerOwnedCount_[w] < kMaxWorkerOwned) workerOwned_[w][workerOwnedCount_[w]++] = b;
    return b;
}

// Any ll other than 0 selects the low-latency chain. The table, settings, history and folder are
// kept as pointers, not copied, so they must outlive the chain's use of them. With a null s the
// blocks are given null in place of a settings record; with a null h no history rings are set.
void ProcessingChain::Create(AffinityEntry* table, int ll, int b, AudioSubchainSettings* s, History* h,
                             const char* folder) {
    // A repeated Create replaces the chain. Without this the old blocks would stay in the owned
    // lists while the pointers to them were overwritten.
    if (created) Destroy();
    const bool main = ll == 0;
    lowLatency = ll ? 1 : 0;
    secondFlag = b ? 1 : 0;
    affinityTable = table;
    // Set before CreateOutputBlocks starts worker 0's job thread further down.
    jobThreadSystemName = main ? kJobThreadName : kLowLatencyThreadName;
    settings = s;
    history = h;
    // The main chain writes the phase rotator's input and output waves into the history's rings.
    HistoryAux* aux = main && h ? h->aux : nullptr;
    preRotationHistory = aux ? aux->slots[HistoryAux::kPreRotationSlot] : nullptr;
    postRotationHistory = aux ? aux->slots[HistoryAux::kPostRotationSlot] : nullptr;
    // And the multiband compressors' taps, for the band graphs; the goniometers' pairs: the
    // stereo of the block before the stereo section, after the azimuth repair and after the
    // whole section.
    for (int i = 0; i < 4; ++i) multibandHistory[i] = aux ? aux->slots[HistoryAux::kMultibandSlot + i] : nullptr;
    // These depend on h alone, so the goniometer rings are set even when the history has no aux
    // part.
    for (int ch = 0; ch < 2; ++ch) {
        preStereoHistory[ch] = main && h ? h->gonio[0][ch] : nullptr;
        postAzimuthHistory[ch] = main && h ? h->gonio[1][ch] : nullptr;
        postStereoHistory[ch] = main && h ? h->gonio[2][ch] : nullptr;
    }
    instanceFolder = folder;
    // The same values as the member initialisers. They are set again because Destroy does not
    // reset them and the object may have served an earlier Create.
    publishedLowpass = 100000.0f;
    hearAndDifference = 1;
    publishedMode = 0;
    levels[0] = levels[1] = levels[2] = 1.0f;
    runIndex = -1;
    fftWork = alloc_fft_work_buffer();
    // Made ahead of the blocks, which receive these addresses when they are built or just after.
    // In the low-latency chain the pointers stay null, so its dehummers and highs enhancers get no
    // display record.
    if (main) {
        highsSpectrum = new SpectrumRecord();
        holeSpectrum = new SpectrumRecord();
        pnrSpectrum = new SpectrumRecord();
        micPnrSpectrum = new SpectrumRecord();
        highsHistory = make_spectrum_history();
        holeHistory = make_spectrum_history();
    }
    // The carries have to exist before CreateOutputBlocks, which hands them to the worker's hole
    // filler, bass exciter and clipper.
    holeCarry = new GeneratorCarry();
    bassExciterCarry = new GeneratorCarry();
    if (main) {
        clipCarry = new ImdCarry[2];
        for (int c = 0; c < 2; ++c) clipCarry[c].Reset();
    }
    // The main chain's eight slots match kCombineSlots, so each has its own combine buffer; the
    // low-latency chain's four use the first half. A larger slot count here needs a larger
    // kCombineSlots too, because CombineBuffer returns null beyond it.
    InitStages(main ? 8 : 4);
    ChainBlocks& k = blocks;
    if (main) k.enhancerWork1 = alloc_record(kEnhancerWorkBytes);
    for (bool& c : workerCreated) c = false;
    // Records of the blocks that are not built yet belong to their own settings; they are bound
    // there. The dynamics blocks are bound to their records of the audio settings object.
    void* rec = nullptr;
    // The clipper blocks with two channel engines and the chain's two-channel engine share the
    // settings object's clipper record.
    void* clipRecord = s ? static_cast<void*>(&s->clipper) : nullptr;
    const bool ll_ = lowLatency != 0;
    emphasisSettings[0] = static_cast<EmphasisSettings*>(alloc_record(sizeof(EmphasisSettings)));
    // A failed allocation needs no test here: SetDefaults returns at once on null and the entry
    // stays null.
    EmphasisSettings::SetDefaults(emphasisSettings[0]);
    // A private record, so the mono fold does not depend on the stereo settings in s. It must be
    // filled before CreateOutputBlocks, which passes it to the worker's mono block.
    if (void* m = alloc_record(sizeof(StereoSettings))) {
        monoStereoSettings = new (m) StereoSettings();
        monoStereoSettings->presetMode = 1;
        monoStereoSettings->chainFlag = 1;
        monoStereoSettings->ApplyPreset(monoStereoSettings->presetMode);
    }
    if (main) {
        codecStreams = alloc_zeroed(size_t(3) * kCodecStreamFloats);
        CreateOutputBlocks(0);
        // CreateOutputBlocks tests this flag but leaves setting it to the caller. Without this
        // line a later call for worker 0 would build a second set over the first.
        workerCreated[0] = true;
    }
    k.inputEmphasis = Make<Emphasis<false, false>>(false, nullptr);
    k.voiceDetection = Make<VoiceDetection>(s ? static_cast<void*>(&s->voiceDetection) : rec);
    k.pnr = Make<Pnr>(s ? &s->dehummer : nullptr, int(lowLatency));
    if (k.pnr) k.pnr->display = pnrSpectrum;
    k.declip1 = Make<Declip<1>>(s ? static_cast<void*>(&s->zivirazid) : rec, 10);
    k.zivirazid1 = Make<ZivirazidWrapper<1>>();
    k.declip2 = Make<Declip<2>>(s ? static_cast<void*>(&s->dequantizer) : rec, 50);
    k.zivirazid2 = Make<ZivirazidWrapper<2>>();
    RegisterDeclipJobs(*this, k.declip1, k.declip2);
    if (main) k.dadiruzadud = Make<DaDiruzadud>(s ? &s->dadiruzadud : nullptr);
    // The four filters are given the address of one shared setting, not its value.
    const int32_t* iirOrder = s ? &s->extra.HighpassFilter_non_phase_linear_order : nullptr;
    for (auto*& f : k.iirFilters) f = Make<OutputFilterIIR>(iirOrder);
    if (main) k.phaseRotationIIR = Make<PhaseRotationIIR>(s ? static_cast<void*>(&s->phaseRotationImpulse) : nullptr);
    k.fmHiss = Make<FmHiss>(s ? &s->fmHiss : nullptr);
    if (main) k.inputClip = Make<Clip>(rec, -1, 0, 1);
    k.deReverb = Make<DeReverb>(s ? &s->deReverb : nullptr);
    k.noiseGate = Make<Multiband2Gate>(s ? static_cast<void*>(&s->noiseGate) : rec);
    if (main) k.phaseRotation = Make<PhaseRotation>(s ? static_cast<void*>(&s->phaseRotator) : rec);
    for (auto*& f : k.outputFilters) f = Make<OutputFilter>(0, 0);
    k.stereo[0] = Make<Stereo>(s ? &s->azimuth : nullptr);
    k.stereo[1] = Make<Stereo>(s ? &s->stereoImage : nullptr);
    k.stereoBoost = Make<StereoBoostWrapper>(s ? &s->reverbProtection : nullptr);
    k.stereoDelay = Make<StereoDelay>(s ? static_cast<void*>(&s->stereoDelay) : rec);
    k.channelDelay = Make<ChannelDelay<false>>(s ? static_cast<void*>(&s->channelDelay) : rec);
    // The third argument of each Multiband3 is its job base: 20 here, then 110, 30, 60, 80, 90 and
    // 100. The bases must differ, because the loop near the end registers each block as the job
    // target under its own base.
    k.naturalDynamics = Make<Multiband3>(true, s ? &s->vizuror : nullptr, 20, ll_, false, false);
    for (auto*& c : k.naturalCompressors) c = Make<Compressor2>(s ? &s->llb : nullptr, int(lowLatency), 128);
    k.preAgc = Make<Multiband3>(false, s ? &s->dualbandAgc : nullptr, 110, ll_, false, true);
    k.preAgcCompressor = Make<Compressor2>(s ? &s->agc.preAgc : nullptr, int(lowLatency), 128);
    k.agcMultiband = Make<AgcMultiband>(s ? &s->agcMultiband : nullptr);
    k.agcBass = Make<AgcBass>(s ? &s->agcBass : nullptr);
    // Gets the address of the chain's field rather than its present value, as the field is filled
    // only during the run.
    k.phaseEqualizer = Make<PhaseEqualizer>(s ? static_cast<void*>(&s->phaseEqualizer) : rec, &phaseEqualizerField);
    k.agcCompressor = Make<Compressor>(s ? &s->singleband1 : nullptr, int(lowLatency));
    k.agcCompressor2 = Make<Compressor2>(s ? &s->singleband1A : nullptr, int(lowLatency), 64);
    // The gap is filled by the bass equalizers below, which are built with 3 + i and so take 3, 4
    // and 5. No equalizer of this chain is given 2.
    static constexpr int kEqualizerKinds[4] = {0, 1, 6, 7};
    // The main equalizer's four places share its record.
    EqualizerSettings* equalizerRecord = s ? &s->equalizer : static_cast<EqualizerSettings*>(rec);
    for (int i = 0; i < 4; ++i) k.equalizers[i] = Make<Equalizer>(equalizerRecord, int(lowLatency), kEqualizerKinds[i]);
    // Voza Ziri's three placements and their Sub Bass Boost equalizers share its records.
    for (int i = 0; i < 3; ++i) {
        // One vozaZiri record serves three kinds of block: this part of it goes here, while its
        // equalizer and compressor members go to the two blocks that follow.
        k.bassInYourFace[i] = Make<BassInYourFace>(s ? static_cast<BassInYourFaceSettings*>(&s->vozaZiri) : nullptr);
        k.bassEqualizers[i] =
            Make<Equalizer>(s ? &s->vozaZiri.equalizer : static_cast<EqualizerSettings*>(rec), int(lowLatency), 3 + i);
        k.bassCompressors[i] = Make<Compressor2>(s ? &s->vozaZiri.compressor : nullptr, int(lowLatency), 64);
    }
    // Placement 0 stands as the current one from the start, so code outside the run has a block to
    // read before another is stored.
    enhancerValues.current_voza.store(k.bassInYourFace[0], std::memory_order_relaxed);
    if (main) k.enhancerWork2 = alloc_record(kEnhancerWorkBytes);
    // The highs enhancer's three placements share its record.
    for (int i = 0; i < 3; ++i) {
        // The three placements get 70, 71 and 72, apart from the 75 and 120 of each worker's hole
        // filler and bass exciter. They also share one magnitude history and one display record.
        k.enhancers[i] = Make<HighInYourFace>(s ? static_cast<void*>(&s->highsEnhancer) : rec, 70 + i, highsHistory);
        if (k.enhancers[i]) k.enhancers[i]->display = highsSpectrum;
    }
    k.multiband2 = Make<Multiband2Gate>(s ? static_cast<void*>(&s->outputBands) : rec);
    k.highsExciter = Make<HighsExciter>(s ? static_cast<void*>(&s->highsExciter) : rec);
    k.multiband2Wide = Make<Multiband2Wide>(s ? static_cast<void*>(&s->oldMultiband) : nullptr);
    k.multibandCompressor1 = Make<Multiband3>(false, s ? &s->multiband1 : nullptr, 30, ll_, false, false);
    emphasisSettings[1] = static_cast<EmphasisSettings*>(alloc_record(sizeof(EmphasisSettings)));
    EmphasisSettings::SetDefaults(emphasisSettings[1]);
    // The first argument sets the direction: true for pre-emphasis, false for de-emphasis. Entry 0
    // of each pair is the one ahead of the compressor and entry 1 the one that undoes it, here and
    // for emphasisB.
    k.emphasisA[0] = Make<Emphasis<false, false>>(true, nullptr);
    k.emphasisA[1] = Make<Emphasis<false, false>>(false, nullptr);
    k.multibandCompressor2 = Make<Multiband3>(false, s ? &s->multiband2 : nullptr, 60, ll_, false, false);
    emphasisSettings[2] = static_cast<EmphasisSettings*>(alloc_record(sizeof(EmphasisSettings)));
    EmphasisSettings::SetDefaults(emphasisSettings[2]);
    k.emphasisB[0] = Make<Emphasis<false, false>>(true, nullptr);
    k.emphasisB[1] = Make<Emphasis<false, false>>(false, nullptr);
    k.autoEq = Make<Multiband3>(false, s ? &s->autoEq : nullptr, 80, ll_, true, false);
    k.bassEqMultiband = Make<Multiband3>(false, s ? &s->bassEq : nullptr, 90, ll_, true, false);
    // The bass effects in both chains, on their records of the audio settings object (the
    // low-latency run uses only the bass boost and the Veze Vode pair; its six Vidodevez Eded
    // instances stay in their reset state).
    for (int i = 0; i < 6; ++i) {
        k.bassVudadororeza[i] = Make<Vudadororeza>(s ? &s->vidodevezEded : nullptr, 1);
        // The loop runs six times but bassClips has two entries, hence the extra test on i.
        if (main && i < 2) k.bassClips[i] = Make<Clip>(rec, -1, 0, 1);
    }
    k.bassBoost = Make<BassBoost>(s ? &s->bassBoost : nullptr);
    // Entries 6 and 7 of the same array use a different record and flag from the six above, so the
    // index decides which settings a block follows.
    for (int i = 6; i < 8; ++i) k.bassVudadororeza[i] = Make<Vudadororeza>(s ? &s->vudadororeza : nullptr, 0);
    if (main) k.bassClipper = Make<BassClipper>(s ? static_cast<void*>(&s->bassClipper) : nullptr);
    // Both addresses lie in the same record, its start and its equalizerOn member. As both are
    // passed as void pointers, the compiler would not notice if they were swapped.
    k.reverb = Make<Reverb>(s ? static_cast<void*>(&s->stereoReverb) : rec,
                            s ? static_cast<void*>(&s->stereoReverb.equalizerOn) : rec, int(lowLatency));
    if (main) {
        for (auto*& f : k.bs412Filters) f = Make<OutputFilter>(0, 0);
        k.bs412 = Make<BS412>(s ? &s->bs412 : static_cast<Bs412Settings*>(nullptr));
    }
    k.finalAgc = Make<SinglebandFinalAgc>(s ? static_cast<void*>(&s->finalAgc) : rec);
    k.singleband = Make<Singleband>(s ? static_cast<void*>(&s->oldSingleband) : rec);
    k.wideband = Make<Compressor>(s ? &s->singleband2 : nullptr, int(lowLatency));
    k.wideband2 = Make<Compressor2>(s ? &s->singleband3 : nullptr, int(lowLatency), 64);
    if (main) k.loudnessProtection = Make<ImprovedLoudnessDistortionProtection>(s ? &s->bassProtection : nullptr);
    for (auto*& e : k.preEmphasis) e = Make<Emphasis<false, false>>(true, nullptr);
    for (auto*& e : k.deEmphasisA) e = Make<Emphasis<false, true>>(false, nullptr);
    for (auto*& e : k.deEmphasisB) e = Make<Emphasis<false, false>>(false, nullptr);
    k.agcDeesser = Make<AgcDeesser>(s ? static_cast<void*>(&s->deesserLimit) : nullptr);
    k.smartDeesser = Make<SmartDeesser>(s ? static_cast<void*>(&s->deesserSlope) : rec);
    if (main) k.finalClipper = Make<FinalClipper>(s ? static_cast<void*>(&s->simpleClipper) : nullptr);
    k.clip42 = Make<Clip>(clipRecord, 42, 0, 0);
    // Each worker's clipper (made with its blocks) names its own columns and engine in its posts.
    RegisterClipperJobs(*this, k.clip42 ? &k.clip42->columns : nullptr);
    k.outputDelay = Make<ChannelDelay<true>>(rec);
    if (main) {
        for (auto*& c : k.outputClips) c = Make<Clip>(rec, -1, 0, 1);
        k.clip2Ch = Make<Clip2Ch>(clipRecord, 43);
        k.pathClip1 = Make<Clip>(clipRecord, -1, 0, 0);
    }
    k.micPnr = Make<Pnr>(s ? &s->micDehummer : nullptr, int(lowLatency));
    if (k.micPnr) k.micPnr->display = micPnrSpectrum;
    if (main) k.micClip = Make<Clip>(rec, -1, 0, 1);
    k.micDeReverb = Make<DeReverb>(s ? &s->micDeReverb : nullptr);
    k.micGate = Make<Multiband2Gate>(s ? static_cast<void*>(&s->micNoiseGate) : rec);
    k.micCompressor = Make<Compressor2>(s ? &s->micAgc : nullptr, int(lowLatency), 128);
    k.micMultiband = Make<Multiband3>(false, s ? &s->micMultiband : nullptr, 100, ll_, false, false);
    k.micCompressor2 = Make<Compressor2>(s ? &s->micSingleband3 : nullptr, int(lowLatency), 64);
    // The band jobs of the nine-band blocks run on the job threads under each block's job base.
    for (Multiband3* m : {k.naturalDynamics, k.preAgc, k.multibandCompressor1, k.multibandCompressor2, k.autoEq,
                          k.bassEqMultiband, k.micMultiband})
        if (m) SetJobTarget(m->jobCodeBase, &Multiband3::RunJob, m);
    RegisterGeneratorJobs(*this);
    // Set at the very end, so it stands for a finished build; the next Create reads it to decide
    // whether to tear down first.
    created = true;
}

// Builds on what Create left behind: settings, carries, the mono record and the codec streams. It
// must therefore run after Create. An index out of range or a set already marked as created is
// ignored without a message.
void ProcessingChain::CreateOutputBlocks(int w) {
    if (w < 0 || w >= kMaxChainWorkers || workerCreated[w]) return;
    const bool main = lowLatency == 0;
    WorkerBlockSet& s = workerSets[w];
    void* rec = nullptr;
    void* clipRecord = settings ? static_cast<void*>(&settings->clipper) : nullptr;
    s.work = alloc_zeroed(kWorkerWorkFloats);
    s.fft[0] = alloc_fft_work_buffer();
    s.fft[1] = alloc_fft_work_buffer();
    s.channelFft[0] = alloc_fft_work_buffer();
    s.channelFft[1] = alloc_fft_work_buffer();
    s.guard = alloc_zeroed(8448);
    if (s.guard) s.guard[8447] = 9029.0f;
    s.big[0] = alloc_zeroed(kWorkerBigFloats);
    s.big[1] = alloc_zeroed(kWorkerBigFloats);
    s.difference = MakeForWorker<Difference>(w);
    // The worker's spectral hole filler reads its switch from its settings record.
    // Worker set 0's hole filler keeps the main chain's hole history and feeds its display (the
    // sets of further workers run at the same time as it and keep none).
    s.enhancer = MakeForWorker<HighInYourFace>(w, settings ? static_cast<void*>(&settings->spectralHoleFiller) : rec,
                                               75, w == 0 ? holeHistory : static_cast<SpectrumHistory*>(nullptr));
    if (s.enhancer && w == 0) s.enhancer->display = holeSpectrum;
    if (s.enhancer) s.enhancer->ShareCarry(holeCarry);
    s.filters[0] = MakeForWorker<OutputFilter>(w, 0, 0);
    s.filters[1] = MakeForWorker<OutputFilter>(w, 0, 0);
    s.multipath = MakeForWorker<Stereo>(w, settings ? &settings->multipathStereo : nullptr);
    s.streaming = MakeForWorker<Stereo>(w, settings ? &settings->streamingStereo : nullptr);
    s.emphasis[0] = MakeForWorker<Emphasis<false, false>>(w, true, nullptr);
    s.emphasis[1] = MakeForWorker<Emphasis<false, false>>(w, false, nullptr);
    if (main) {
        s.clip = MakeForWorker<Clip>(w, clipRecord, 40, 1, 0);
        // The carry array exists in the main chain only, like the clipper that receives it. All
        // worker sets are given the same array, not one each.
        if (s.clip) s.clip->ShareImdCarry(clipCarry);
        for (auto*& l : s.limits) l = MakeForWorker<HardLimit>(w, rec);
    }
    // The limiter filter also oversamples for the hard limiters (four times, and sixteen times for
    // the multiplex): its one row holds the spectrum of a 2^16-sample frame.
    s.outputFilter = MakeForWorker<OutputFilter>(w, -14, 1, 1, static_cast<OutputFilterSettings*>(nullptr), false);
    // The multiplex block is lent the worker's work buffer and both transform contexts, so these
    // must be allocated before this line.
    s.mpx = MakeForWorker<Mpx>(w, static_cast<void*>(s.work), s.fft[0], static_cast<void*>(nullptr), s.fft[1],
                               static_cast<void*>(nullptr));
    if (s.mpx) {
        // Stream i starts at i x 16,416: left at 0, right at 16,416, composite at 32,832. In the
        // low-latency chain, or when the streams could not be allocated, each pointer leads to one
        // float of codecScalars, which has no room for a second sample.
        for (int i = 0; i < 3; ++i)
            s.mpx->handoffStreams[i] = main && codecStreams ? codecStreams + size_t(i) * kCodecStreamFloats
                                                            : &codecScalars[i];
        // The sets all point at the chain's one float, so what one worker's multiplex block leaves
        // there is found by the next worker's.
        s.mpx->pilotPhaseStore = &pilotPhaseStore;
        // Covers a set made after AttachCodec was called; AttachCodec itself reaches the sets that
        // exist already.
        if (main && codecBridge) s.mpx->bridge = codecBridge;
    }
    s.mono = MakeForWorker<Stereo>(w, monoStereoSettings);
    s.bassExciter = MakeForWorker<HighInYourFace>(
        w, settings ? static_cast<void*>(&settings->bassExciter) : rec, 120, static_cast<SpectrumHistory*>(nullptr));
    if (s.bassExciter) s.bassExciter->ShareCarry(bassExciterCarry);
    for (auto*& e : s.finalEmphasis) e = MakeForWorker<Emphasis<false, false>>(w, true, nullptr);
    for (auto*& e : s.phaseEmphasis) e = MakeForWorker<Emphasis<false, true>>(w, false, nullptr);
    for (auto*& e : s.outputEmphasis) e = MakeForWorker<Emphasis<false, false>>(w, false, nullptr);
    for (auto*& e : s.routeEmphasis) e = MakeForWorker<Emphasis<false, false>>(w, false, nullptr);
    // Worker w's job thread takes the odd table entry: 1 for worker 0, 3 for worker 1, 5 for
    // worker 2. It is started last, when the blocks of the set are in place.
    StartJobThread(w, 1, affinityTable ? &affinityTable[2 * w + 1].setting : nullptr);
}

// May come before or after the worker sets are made, and a null bridge removes the link. The
// writes are plain, not atomic, so no worker may be using its multiplex block meanwhile. Destroy
// keeps codecBridge, so a rebuilt main chain gets the same link.
void ProcessingChain::AttachCodec(QuillexBridge* bridge) {
    if (lowLatency) return;
    codecBridge = bridge;
    for (int w = 0; w < kMaxChainWorkers; ++w)
        if (workerSets[w].mpx) workerSets[w].mpx->bridge = bridge;
}

void ProcessingChain::Destroy() {
    // Every waiting worker is released and every job thread woken, ended and joined.
    StopStages();
    // Goes over the sets that were never made as well; their pointers are null and their owned
    // count is 0.
    for (int w = 0; w < kMaxChainWorkers; ++w) {
        WorkerBlockSet& s = workerSets[w];
        for (void*& f : s.fft) {
            free_fft_work_buffer(f);
            f = nullptr;
        }
        for (void*& f : s.channelFft) {
            free_fft_work_buffer(f);
            f = nullptr;
        }
        aligned_free(s.work);
        aligned_free(s.guard);
        aligned_free(s.big[0]);
        aligned_free(s.big[1]);
        for (int i = 0; i < workerOwnedCount_[w]; ++i) delete workerOwned_[w][i];
        workerOwnedCount_[w] = 0;
        // The set only refers to its blocks, while workerOwned_ owns them. Assigning a fresh set
        // clears the pointers to the blocks just deleted.
        s = WorkerBlockSet{};
        workerCreated[w] = false;
    }
    // Left as they were, these two would go on pointing at deleted blocks for the displays that
    // read them.
    lastClipper.store(nullptr, std::memory_order_release);
    lastLimiter.store(nullptr, std::memory_order_release);
    free_fft_work_buffer(fftWork);
    fftWork = nullptr;
    // Newest first, the reverse of construction, so inputEmphasis, the first one made, goes last.
    for (int i = ownedCount_ - 1; i >= 0; --i) delete owned_[i];
    ownedCount_ = 0;
    // Raw memory that is not in owned_, so it has to be freed by hand before the reset of blocks
    // below loses the addresses.
    aligned_free(blocks.enhancerWork1);
    aligned_free(blocks.enhancerWork2);
    blocks = ChainBlocks{};
    for (EmphasisSettings*& e : emphasisSettings) {
        aligned_free(e);
        e = nullptr;
    }
    aligned_free(monoStereoSettings);
    monoStereoSettings = nullptr;
    aligned_free(codecStreams);
    codecStreams = nullptr;
    // The std::ref wrappers let the loop work on the members themselves; a list of plain pointers
    // would hold copies, and the members would keep their old values.
    for (SpectrumRecord*& r : {std::ref(highsSpectrum), std::ref(holeSpectrum), std::ref(pnrSpectrum),
                               std::ref(micPnrSpectrum)}) {
        delete r;
        r = nullptr;
    }
    // After the worker sets, whose blocks point into them.
    delete holeCarry;
    holeCarry = nullptr;
    delete bassExciterCarry;
    bassExciterCarry = nullptr;
    delete[] clipCarry;
    clipCarry = nullptr;
    for (SpectrumHistory*& h : {std::ref(highsHistory), std::ref(holeHistory)}) {
        // The counterpart of make_spectrum_history: destructor first, then the aligned memory it
        // was placed in.
        if (h) h->~SpectrumHistory();
        aligned_free(h);
        h = nullptr;
    }
    created = false;
}
