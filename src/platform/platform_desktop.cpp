#include "platform/platform.h"

// The file on disk already is the lasting copy.
void platform_hiscore_saved() {}

// A saved stage layout already is on disk.
void platform_stage_saved(const char*) {}

// The kept runs already are on disk.
void platform_runs_saved(const char*) {}
