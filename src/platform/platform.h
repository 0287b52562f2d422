// What the game tells the platform it runs on. Every build links exactly one
// implementation: platform_desktop.cpp for the desktop, the browser build its own
// under web/. Nothing here may change what the game does tick by tick.
#pragma once

// Call after "data/hiscore.dat" has been written in full and closed. The desktop has
// nothing to do; the browser copies the file to storage that survives a reload.
void platform_hiscore_saved();

// Call after the stage editor has saved a layout to path in full. The desktop has
// nothing to do; the browser copies its saved stages to storage that survives a reload.
void platform_stage_saved(const char* path);

// Call after the kept runs in folder have changed (a run kept, runs removed). The desktop
// has nothing to do; the browser mirrors the folder to storage that survives a reload.
void platform_runs_saved(const char* folder);
