#pragma once
// The sound-device items of the I/O pages: the device of the main input, of the normal (HD)
// output and of the FM output, each an enumeration over a device list of the registry that keeps a stored
// device that is not present ("not detected") and selects it again by name once it is back.
#include <cstdint>

class ParSet;

// Declares NOSAVEPARAM_INPUT1_Device (unless the registry's no_input_device_list is set),
// NOSAVEPARAM_NORMALOUTPUT_Device and, outside VLK mode, NOSAVEPARAM_DSO_Device (both unless
// no_output_device_list is set) with the given start values over the registry's input and output
// device lists. Called again, it gives the items their rebuilt lists instead (a device that moved
// stays selected by its name).
void declare_io_device_items(ParSet& set, int32_t input1Value, int32_t normalOutputValue, int32_t fmOutputValue);
