/*
 * Returns the meter state to its starting values: histories and tail pairs to 0, start values to
 * -1.
 */
#include "engine/analysis_block.h"

void AnalysisBlock::Init() {
    for (float& v : levelHistory) v = 0.0f;
    for (float& v : startValues) v = -1.0f;
    for (auto& pair : tail) pair[0] = pair[1] = 0.0f;
}
