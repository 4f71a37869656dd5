#pragma once
// The codec's controllers: QuillexController, the base with the key operations over the stream
// protection and the generator of the packets' counter starts, and QuillexEncoderController, the
// encoder's one controller, which owns the packetiser and forwards destination changes to it.
#include <cstdint>
#include <string>

#include "codec/transport/counter_random.h"
#include "codec/transport/vxp_sender.h"
#include "platform/aligned.h"

class QuillexCore;

class QuillexController {
public:
    // The counter generator is seeded with the current time; the process-wide rand() sequence is
    // left alone.
    explicit QuillexController(QuillexCore& core);
    virtual ~QuillexController();
    QuillexController(const QuillexController&) = delete;
    QuillexController& operator=(const QuillexController&) = delete;

    // A key made from the password, stored as the pending key: its text, or "" on failure (the
    // pending key then stays as it was).
    std::string DeriveKeyFromPassword(const char* password);
    // Whether the text is a valid key (32 hexadecimal digits).
    bool CheckKey(const std::string& key);
    // A random key, stored as the pending key: its text ("" on failure).
    std::string GenerateKey();

    QuillexCore& Core() { return core_; }

protected:
    QuillexCore& core_;
    CounterRandom counterRandom_;
};

class QuillexEncoderController : public AlignedNew<QuillexEncoderController>, public QuillexController {
public:
    // Starts the packetiser with its sender threads.
    explicit QuillexEncoderController(QuillexCore& core);
    ~QuillexEncoderController() override;

    // The destination's id, or -1 when the request ring is full.
    int32_t AddDestination(const char* host, const char* port, const char* interfaceName, bool qos);
    bool ChangeDestination(int32_t id, bool qos);
    bool RemoveDestination(int32_t id);
    void ClearDestinations();

    VXPSender& Packetiser() { return packetiser_; }

private:
    VXPSender packetiser_;
};
