#pragma once
// The codec's area of the engine's audio settings object: written by the settings passes from the
// codec parameters and read by the codec bridge, which pushes what changed into the codec.
//
// Fields and the parameters that fill them (the engine's `AudioSubchainSettings.QLX_*` names):
//   encoderEnabled           PARAM_QLX_Encoder_Enabled          QLX_Encoder_Enabled
//   streamFormat             PARAM_QLX_Version                  QLX_Version
//   slotEnabled[j]           PARAM_QLX_Enabled_j                QLX_Enabled[j]
//   slotHost[j]              PARAM_QLX_IP_j                     QLX_IP[j]
//   slotInterface[j]         PARAM_QLX_Interface_j (option)     QLX_Interface[j]
//   slotInterfaceText[j]     that option's text                 QLX_Interface_text[j]
//   slotPort[j]              PARAM_QLX_Port_j                   QLX_Port[j]
//   slotName[j]              PARAM_QLX_NAME_j                   QLX_NAME[j]
//   plusEnabled              PARAM_QLX_PlusEnabled              QLX_PlusEnabled
//   variableBitrate          PARAM_QLX_VariableBitrate          QLX_VariableBitrate
//   vbrBits                  PARAM_QLX_VariableBitrateBits      QLX_VariableBitrateBits
//   vbrQuality               PARAM_QLX_VariableBitrateQuality   QLX_VariableBitrateQuality
//   bitrateV0                PARAM_QLX_Bitrate_V0               QLX_Bitrate_V0
//   bitrateV1                PARAM_QLX_Bitrate_V1               QLX_Bitrate_V1
//   bitratePlus              PARAM_QLX_Bitrate_V4PLUS           QLX_Bitrate_V4PLUS
//   hostSampleRate           the MPX block's rate, written by the chain before each hand-off
//   resetInterval            PARAM_QLX_ResetInterval            QLX_ResetInterval
//   passwordProtect          PARAM_QLX_PasswordProtectStream    QLX_PasswordProtectStream
//   redundancyPacketDelay    PARAM_QLX_RedundancyPacketDelay    QLX_RedundancyPacketDelay
//   redundancyPacketOverhead PARAM_QLX_RedundancyPacketOverhead QLX_RedundancyPacketOverhead
//   rateLimiterOn            PARAM_QLX_VXPMaxBytesPerSecond_Enabled
//   maxKbitPerSecond         PARAM_QLX_VXPMaxBytesPerSecond     QLX_VXPMaxBytesPerSecond
//   totalBitrate             written by the bridge, shown by the host
//   cpuMask                  the engine's codec start-up record
//   gpsStamping              PARAM_QLX_gps_stamping_enabled     QLX_gps_stamping_enabled
//   gpsDevice                PARAM_QLX_GpsNmeaDeviceSelection   QLX_GpsNmeaDeviceSelection
//   gpsBaudRate              PARAM_QLX_GpsNmeaDeviceBaudrate    QLX_GpsNmeaDeviceBaudrate
//   gpsDevicePath            PARAM_QLX_GpsNmeaDeviceName        QLX_GpsNmeaDeviceName
//   gpsStampingDelay         PARAM_QLX_GpsStampingDelay         QLX_GpsStampingDelay
//   gpsClockOffset           PARAM_QLX_GpsSystemClockOffset     QLX_GpsSystemClockOffset
//   keyPresent               written by the bridge              QLX_key_present
//   key                      PARAM_QLX_Key                      QLX_Key
//   password                 NOSAVEPARAM_QLX_Password           QLX_Password
//   hash                     NOSAVEPARAM_QLX_Hash               QLX_Hash
//   displayOffset            the rate limit's display offset    QLX_vxp_display_offset
//   hostSettings             the host's codec settings (not owned)
//
// The passes write single fields while the chain's bridge reads them: each field is read once
// per pass of the bridge.
#include <cstdint>

struct QuillexSettingsArea {
    static constexpr int kSlots = 100;
    static constexpr int kHostChars = 64;
    static constexpr int kNameChars = 32;
    static constexpr int kPathChars = 256;
    static constexpr int kKeyChars = 32;
    static constexpr int kPasswordChars = 128;
    static constexpr int32_t kDefaultPort = 8854;

    // Codec off; the first destination slot enabled, every slot on port 8854; texts empty.
    QuillexSettingsArea() {
        for (int j = 0; j < kSlots; ++j) {
            slotEnabled[j] = j == 0;
            slotPort[j] = kDefaultPort;
        }
    }

    uint8_t encoderEnabled = 0;
    int32_t streamFormat = 3;
    uint8_t slotEnabled[kSlots] = {};
    char slotHost[kSlots][kHostChars + 1] = {};
    char slotInterfaceText[kSlots][kHostChars + 1] = {};
    int32_t slotInterface[kSlots] = {};
    int32_t slotPort[kSlots] = {};
    char slotName[kSlots][kNameChars + 1] = {};
    uint8_t plusEnabled = 0;
    uint8_t variableBitrate = 0;
    int32_t vbrBits = 32;
    int32_t vbrQuality = 0;
    int32_t bitrateV0 = 320;    // kbit/s, stream format 0
    int32_t bitrateV1 = 320;    // kbit/s, stream formats 1 to 3
    int32_t bitratePlus = 256;  // kbit/s, plus mode
    int32_t hostSampleRate = 192000;
    float resetInterval = 0.5f;  // seconds
    uint8_t passwordProtect = 0;
    int32_t redundancyPacketDelay = 64;    // k
    int32_t redundancyPacketOverhead = 4;  // m
    int32_t rateLimiterOn = 1;
    int32_t maxKbitPerSecond = 100;  // rate-limit margin over the total bit rate, kbit/s
    int32_t totalBitrate = 0;        // kbit/s
    uint64_t cpuMask = ~0ull;
    uint8_t gpsStamping = 0;
    int32_t gpsDevice = -1;
    int32_t gpsBaudRate = 9600;
    char gpsDevicePath[kPathChars + 1] = {};
    float gpsStampingDelay = 0.05f;  // seconds
    float gpsClockOffset = 0.0f;     // seconds
    uint8_t keyPresent = 0;
    char key[kKeyChars + 1] = {};
    char password[kPasswordChars + 1] = {};
    char hash[kKeyChars + 1] = {};
    int32_t displayOffset = 0;
    void* hostSettings = nullptr;
};
