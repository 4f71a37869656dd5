#pragma once
// The Input and Input 2 level meters' alert, requested by the sound route's exchange pass.
class PDisplayTwo;
struct EngineAudioIo;

// Carries the exchange pass's alert request to the Input and Input 2 level meters; run by the
// model's periodic update, never by an audio thread.
void apply_input_alerts(const EngineAudioIo& engine, PDisplayTwo* input, PDisplayTwo* input2);
