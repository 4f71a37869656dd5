#pragma once
// Attaches an engine-level block to the engine's work context.
class Audio;
struct WorkContext;

// Stores the arena and the first FFT work buffer in the block.
void attach_scratch(Audio* block, WorkContext* workContext);
