#pragma once
// Loading an engine's settings file with the interface override (see settings/gui_override.h),
// and saving it.
class Common;

// Loads the settings file at path into the engine's parameter set (with resetFirst, the audio
// and FM settings go back to their defaults first), then applies the interface override file
// even when the load failed. Answers kLoadDone, or kLoadFailed when the file cannot be read.
int LoadSettingsWithOverride(Common& c, const char* path, bool resetFirst);
// Saves the engine's parameter set to the settings file at path: kSaveDone or kSaveFailed.
int SaveSettings(Common& c, const char* path, int saveFlag);
