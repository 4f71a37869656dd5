#include "codec/control/quillex_settings.h"

void QuillexSettings::SetDefaults() {
    int32_t ints[kInts] = {};
    ints[0] = 320;  // Bitrate
    ints[1] = 20;
    ints[6] = 3;  // StreamFormat
    ints[8] = -1;
    ints[10] = -1;  // GpsDevice: the device path
    ints[12] = -1;
    ints[13] = -1;
    ints[14] = static_cast<int32_t>(0x80000514u);  // LoggerPriority: SCHED_IDLE, nice 0
    ints[15] = static_cast<int32_t>(0x80000103u);  // SenderPriority: SCHED_FIFO 3
    ints[16] = static_cast<int32_t>(0x80000105u);  // GpsReaderPriority: SCHED_FIFO 5
    ints[17] = static_cast<int32_t>(0x80000106u);  // EncoderPriority: SCHED_FIFO 6
    ints[19] = 32;    // VbrBits
    ints[21] = 9600;  // GpsBaudRate

    bool bools[kBools] = {};
    bools[0] = true;
    bools[15] = true;

    float floats[kFloats] = {};
    floats[0] = 5.0f;
    floats[2] = 1.0f;
    floats[3] = 1.0f;
    floats[4] = 400.0f;
    floats[5] = 5.0f;  // ResetInterval
    floats[6] = 1.0f;
    floats[9] = 180.0f;
    floats[10] = 25.0f;
    floats[11] = 20.0f;
    floats[12] = 5.0f;
    floats[13] = 2.5f;
    floats[17] = 4500.0f;
    floats[18] = 1.0f;
    floats[19] = 1.0f;
    floats[20] = 1.0f;
    floats[22] = 0.045f;
    Fill(ints, bools, floats);
}

void QuillexInternalSettings::SetDefaults() {
    const int32_t ints[kInts] = {-9999, -9999, 1, 38400, 6, 4096, 0, -1};
    bool bools[kBools] = {};
    bools[0] = true;
    bools[7] = true;  // PilotPresent
    const float floats[kFloats] = {0.09f, 0.045f, 1.0f, 5.0f, 10.0f, -2.0f, -1.0f, -1.0f, 0.0f};
    Fill(ints, bools, floats);
}
