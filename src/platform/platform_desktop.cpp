#include "platform/platform.h"

// The file on disk already is the lasting copy.
void platform_hiscore_saved() {}

// A saved stage layout already is on disk.
int platform_stage_saved(const char*, std::string*) { return PLATFORM_KEPT; }
int platform_stage_kept(std::string*) { return PLATFORM_KEPT; }

// Every file the game reads is on disk from the start.
void platform_file_wanted(const char*) {}

// The kept runs already are on disk.
void platform_runs_saved(const char*) {}
