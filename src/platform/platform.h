// What the game tells the platform it runs on. Every build links exactly one
// implementation: platform_desktop.cpp for the desktop, the browser build its own
// under web/. Nothing here may change what the game does tick by tick.
#pragma once

#include <string>

// Call after "data/hiscore.dat" has been written in full and closed. The desktop has
// nothing to do; the browser copies the file to storage that survives a reload.
void platform_hiscore_saved();

// Whether a saved stage is in storage that survives a reload.
enum PlatformKept { PLATFORM_NOT_KEPT = -1, PLATFORM_KEEPING = 0, PLATFORM_KEPT = 1 };

// Call after the stage editor has saved a layout to path in full. The desktop's file
// already is the lasting copy: PLATFORM_KEPT. The browser starts copying its saved
// stages to storage that survives a reload and answers PLATFORM_KEEPING (then
// platform_stage_kept tells how it ended), or PLATFORM_NOT_KEPT with a one-line reason
// in capitals in why when the browser keeps nothing.
[[nodiscard]] int platform_stage_saved(const char* path, std::string* why);
// After a PLATFORM_KEEPING: PLATFORM_KEEPING until the copy of the latest save has
// ended, then PLATFORM_KEPT, or PLATFORM_NOT_KEPT with the reason in why. Call once a
// tick while waiting; the desktop always answers PLATFORM_KEPT.
[[nodiscard]] int platform_stage_kept(std::string* why);

// Call when a picture or tune the game needs now could not be read. The desktop has
// nothing to do: a missing file stays missing. The browser, which fetches the game's
// pictures and tunes after the title shows, fetches this one before the others; the
// game hears when it has come (display_load_missing, sound_music_arrived).
void platform_file_wanted(const char* path);

// Call after the kept runs in folder have changed (a run kept, runs removed). The desktop
// has nothing to do; the browser mirrors the folder to storage that survives a reload.
void platform_runs_saved(const char* folder);
