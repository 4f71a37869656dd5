#pragma once
// The widget factory's builders of the frame's own kinds: warning popups that join a warning
// host while shown, questions in the host chosen for their identifier, the one-line bars of mini
// warnings and the resampling-rate groups (bare outside pages). A builder handed a parameter of
// another class makes nothing.
#include <cstdint>
#include <functional>

class WarningHost;
class WidgetFactory;
struct VisualSources;

// sources, warnings and what questionHost returns must outlive the factory's widgets.
void install_frame_builders(WidgetFactory& factory, VisualSources* sources, WarningHost* warnings,
                            std::function<WarningHost*(int32_t)> questionHost);
