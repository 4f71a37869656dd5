// Which meter displays read which level histories of the analysis block.
#include <cstring>

#include "engine/analysis/analysis_tracks.h"

// After the name come the first record, the offset to the second record (0 for none), the number
// of display indices and the record step per index. Dual rows with several indices step by 2
// because each index uses up a pair: the ten indices of the first row cover records 0 to 19. Band
// rows step by 1 and keep their second records nine further on, so the row at 102 covers 102 to
// 110 and 111 to 119. Record numbers must stay below AnalysisBlock::kRecords (317); the last row
// uses 316.
const AnalysisDisplayBinding kAnalysisDisplayBindings[] = {
    // Dual displays on two consecutive records.
    {"ID_Multiband_OutBar_Band1", 0, 1, 10, 2},
    {"PARAM_NoiseGate_OutBar_Band1", 20, 1, 7, 2},
    {"ID_Agc_OutBarX_Pre", 34, 1, 1, 0},
    {"ID_Agc_OutBarX_1", 36, 1, 1, 0},
    {"ID_Agc_OutBarX_2", 38, 1, 1, 0},
    {"ID_Agc_OutBarX_3", 40, 1, 1, 0},
    {"ID_Agc_OutBarX_4", 42, 1, 1, 0},
    {"ID_Agc_OutBar_S", 44, 1, 1, 0},
    {"ID_Agc_OutBass", 46, 1, 1, 0},
    {"ID_Singleband1_OutBar", 48, 1, 1, 0},
    {"ID_Singleband1_OutBar2", 50, 1, 1, 0},
    {"ID_Loudness_OutBar", 52, 1, 1, 0},
    {"ID_Loudness_BassClip", 57, 1, 1, 0},
    {"OUTPUT_BASSVELDRIK", 60, 1, 1, 0},
    {"OUTPUT_BB", 62, 1, 1, 0},
    {"OUTPUT_BASSCLIPPER", 64, 1, 1, 0},
    {"OUTPUT_WB1", 66, 1, 1, 0},
    {"OUTPUT_WB2", 68, 1, 1, 0},
    {"ID_BIYF_Singleband_OutBar", 70, 1, 1, 0},
    {"ID_BIYF_CompressorEffect", 72, 1, 1, 0},
    {"OUTPUT_ZIVIRAZID", 74, 1, 1, 0},
    {"ID_Singleband_OutBar2", 76, 1, 1, 0},
    {"OUTPUT_LEVEL_INPUT", 85, 1, 1, 0},
    {"OUTPUT_LEVEL_HARDLIMIT", 87, 1, 1, 0},
    {"ID_Singleband2_OutBar", 94, 1, 1, 0},
    {"ID_Singleband_OutBar3", 96, 1, 1, 0},
    {"ID_Llb_OutBar", 98, 1, 1, 0},
    {"ID_Singleband_OutBar3_412", 100, 1, 1, 0},
    {"ID_Agc_OutBar_Bass", 211, 1, 1, 0},
    {"ID_Agc_OutBar_High", 213, 1, 1, 0},
    {"ID_FM_LRBar", 238, 1, 1, 0},
    {"PARAM_NoiseGate_OutBar_Band1_MIC", 263, 1, 7, 2},
    {"ID_Agc_OutBar_2_MIC", 277, 1, 1, 0},
    {"PARAM_MIC_Virtual_0_OUTPUT", 305, 1, 2, 2},
    {"PARAM_MIC_Virtual_0_OUTPUT_TOP", 305, 1, 2, 2},
    {"ID_Singleband2_OutBar_MIC", 297, 1, 1, 0},
    // Band displays: band k on first + k and first + 9 + k.
    {"ID_Multiband3_OutBar_band0", 102, 9, 9, 1},
    {"ID_Multiband4_OUT_SDP_band0", 120, 9, 9, 1},
    {"ID_Multiband5_OutBar_band0", 138, 9, 9, 1},
    {"ID_NCME_OutBar_band0", 156, 9, 9, 1},
    {"ID_NCME_BASS_OutBar_band0", 174, 9, 9, 1},
    {"ID_NATURALDYNAMICS_OutBar_band0", 192, 9, 9, 1},
    {"ID_MULTIBAND3_MIC_OutBar_band0", 279, 9, 9, 1},
    // Single displays.
    {"ID_StereoBoost_Output", 54, 0, 1, 0},
    {"ID_StereoImage_PhaseOutput", 55, 0, 1, 0},
    {"ID_StereoImage_WidthOutput", 56, 0, 1, 0},
    {"ID_Loudness_DeEsser", 59, 0, 1, 0},
    {"ID_Sc_Input", 78, 0, 1, 0},
    {"ID_Sc_Input2", 79, 0, 1, 0},
    {"ID_Sc_Normal", 80, 0, 1, 0},
    {"ID_Sc_Fm", 82, 0, 1, 0},
    {"ID_Sc_Lqll", 83, 0, 1, 0},
    {"ID_FMHISS_OutBar3", 84, 0, 1, 0},
    {"ID_OVERDRIVE_bar", 93, 0, 1, 0},
    {"ID_MpxPowerOut", 210, 0, 1, 0},
    {"ID_StereoBoost_Output_IN", 215, 0, 1, 0},
    {"ID_StereoBoost_Output_OUT", 216, 0, 1, 0},
    {"ID_StereoImage_PhaseOutput_IN", 217, 0, 1, 0},
    {"ID_StereoImage_PhaseOutput_OUT", 218, 0, 1, 0},
    {"ID_StereoImage_WidthOutput_IN", 219, 0, 1, 0},
    {"ID_StereoImage_WidthOutput_OUT", 220, 0, 1, 0},
    {"ID_CPU_ACTUAL", 221, 0, 1, 0},
    {"ID_CPU_ACTUAL_INTERNAL_THREAD_0", 222, 0, 7, 1},
    {"ID_CPU_ACTUAL_LQLL", 230, 0, 1, 0},
    {"ID_CPU_ACTUAL_INTERNAL_THREAD_0_LQLL", 231, 0, 3, 1},
    {"ID_CPU_GUI", 234, 0, 1, 0},
    {"ID_StereoDelay_In", 235, 0, 1, 0},
    {"ID_StereoDelay_Out", 236, 0, 1, 0},
    {"PARAM_Dadiruzadud_SpectralHole_SPECTRAL_detect_mp3_VIEW", 240, 0, 1, 0},
    {"ID_bs412_interval_level_multiplied_total", 261, 0, 1, 0},
    {"ID_bs412_interval_level_multiplied_total_out", 262, 0, 1, 0},
    {"ID_r128_normal_level", 299, 0, 1, 0},
    {"ID_r128_normal_level_400ms", 300, 0, 1, 0},
    {"ID_r128_normal_level_3s", 301, 0, 1, 0},
    {"ID_r128_normal_level_10s", 302, 0, 1, 0},
    {"ID_r128_normal_level_30s", 303, 0, 1, 0},
    {"ID_r128_normal_level_400m_3s", 304, 0, 1, 0},
    {"ID_VoiceDetection_moving_level_vocals", 311, 0, 1, 0},
    {"ID_VoiceDetection_moving_level_sillables", 312, 0, 1, 0},
    {"ID_VoiceDetection_maximum_level", 313, 0, 1, 0},
    {"ID_VoiceDetection_voice_sillables_follower", 314, 0, 1, 0},
    {"ID_VoiceDetection_voice_stereo_is_music", 315, 0, 1, 0},
    {"ID_VoiceDetection_decision_is_voice", 316, 0, 1, 0},
};

// Taken from the array itself, so a new row is found by the lookup without a second edit.
const int kAnalysisDisplayBindingCount = static_cast<int>(sizeof kAnalysisDisplayBindings / sizeof kAnalysisDisplayBindings[0]);

// Resolves a display name and index to record numbers by a linear search with exact,
// case-sensitive comparison. The first row with the name decides, so a later row with the same
// name would not be reached. On false, for a null or unknown name or an index out of range, first
// and second keep the caller's values.
bool analysis_display_records(const char* name, int index, int& first, int& second) {
    if (!name) return false;
    for (int i = 0; i < kAnalysisDisplayBindingCount; ++i) {
        const AnalysisDisplayBinding& b = kAnalysisDisplayBindings[i];
        if (std::strcmp(b.name, name) != 0) continue;
        // The range check comes before the arithmetic, since an index past the row's count would
        // land on records that belong to other displays. It also makes a step of 0 harmless in
        // rows with one index, where just index 0 passes.
        if (index < 0 || index >= b.count) return false;
        // Index 3 of ID_Multiband_OutBar_Band1 gives 0 + 3 * 2 = 6, with 7 as its second record;
        // index 4 of ID_NCME_OutBar_band0 gives 160 and 169.
        first = b.first + index * b.step;
        // A single display reports -1 here, so callers must test second before using it as a
        // record index.
        second = b.pairOffset ? first + b.pairOffset : -1;
        return true;
    }
    return false;
}
