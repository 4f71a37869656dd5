#include "settings/input_alerts.h"

#include "audio_io/routes/engine_io.h"
#include "params/display_two.h"

void apply_input_alerts(const EngineAudioIo& engine, PDisplayTwo* input, PDisplayTwo* input2) {
    const bool on = engine.inputAlert.load();
    if (input) input->SetAlert(on);
    if (input2) input2->SetAlert(on);
}
