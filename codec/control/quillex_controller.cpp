/*
 * Implements key operations and destination changes as thin layers over the stream protection and
 * the packetiser. Key results are kept in the core's settings, and the encoder's controller hands
 * its inherited counter generator to the packetiser it owns.
 */
#include "codec/control/quillex_controller.h"

#include "codec/control/quillex_core.h"
#include "codec/transport/stream_protection.h"

QuillexController::QuillexController(QuillexCore& core) : core_(core) {}

QuillexController::~QuillexController() = default;

std::string QuillexController::DeriveKeyFromPassword(const char* password) {
    // On failure the return is an empty text; on success the key is read back from PendingKey,
    // where the derivation stored it.
    if (!StreamProtector::DeriveKeyFromPassword(password, core_)) return std::string();
    return core_.Settings().GetString(QuillexStringKey::PendingKey);
}

bool QuillexController::CheckKey(const std::string& key) {
    // The check needs a protector object, so a temporary one is made for each call.
    StreamProtector protector(core_);
    return protector.CheckKey(key);
}

std::string QuillexController::GenerateKey() { return StreamProtector::CreateRandomKey(core_); }

// The base class is built first, so counterRandom_ already exists when the packetiser receives it.
QuillexEncoderController::QuillexEncoderController(QuillexCore& core)
    : QuillexController(core), packetiser_(core, counterRandom_) {}

// The packetiser goes first: its redundancy group, its output, then the sender with its threads.
QuillexEncoderController::~QuillexEncoderController() = default;

int32_t QuillexEncoderController::AddDestination(const char* host, const char* port, const char* interfaceName,
                                                 bool qos) {
    return packetiser_.AddDestination(host, port, interfaceName, qos);
}

bool QuillexEncoderController::ChangeDestination(int32_t id, bool qos) {
    return packetiser_.ChangeDestination(id, qos) != 0;
}

bool QuillexEncoderController::RemoveDestination(int32_t id) { return packetiser_.RemoveDestination(id) != 0; }

void QuillexEncoderController::ClearDestinations() { packetiser_.ClearDestinations(); }
