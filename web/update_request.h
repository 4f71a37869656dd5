#pragma once
// The server's half of one widget segment of an update request: find the parameter named by
// the request word and let it write its record.
#include <cstdint>

class ParSet;
struct WebClient;

// Word written after each parameter record of an answer.
constexpr uint16_t kWebRecordSeparator = 9999;

// numbers[0] is the request word (identifier in the low 16 bits), numbers[1..inputCount] the
// client's input values. Appends the parameter's record and the separator at out[pos] and
// advances pos; a parameter that writes no record leaves out and pos as they were. Returns the parameter's input result; false (and nothing written) when no
// parameter has that identifier.
bool handle_update_segment(ParSet& registry, WebClient& client, const int32_t* numbers, int inputCount,
                           uint16_t* out, int& pos);
