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

// Call when a picture or tune the game needs now could not be read. The desktop has
// nothing to do: a missing file stays missing. The browser, which fetches the game's
// pictures and tunes after the title shows, fetches this one before the others; the
// game hears when it has come (display_load_missing, sound_music_arrived).
void platform_file_wanted(const char* path);
