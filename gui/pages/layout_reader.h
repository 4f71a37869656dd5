#pragma once
// LayoutReader: builds an interface from a layout document. It assembles and builds the frame
// by the frame options, adds a bar for every mini warning and the warning and question popups
// that the options' filters let through. This least form reads a small document: the
// interface's "minimum" size ([width, height]), and one page in the page area with its
// "background" colour (0xRRGGBB) and "boxes", each with "colour", "width" and "height". A value
// of the wrong JSON type throws nlohmann-json's type_error out of Build.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/pages/frame_options.h"

class Interface;
class Model;


class LayoutReader {
public:
    LayoutReader(Model* model_, Interface* target_) : model(model_), target(target_) {}
    void Build(Model* model, Interface* target, const nlohmann::json& document, const FrameOptions& options);

private:
    Model* model;
    Interface* target;
};

// The built-in layout document of a name ("SA.json"); null when there is none.
const char* builtin_layout(const char* name);
