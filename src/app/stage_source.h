// What a run plays, from --stages DIR or --play-code CODE: the game and the simulator
// both read their stage set through here, so both play a set the same way.
#pragma once

#include "flow/run_header.h"
#include "flow/stage_set.h"

#include <string>

enum StageSource { STAGE_SOURCE_GAME, STAGE_SOURCE_SET, STAGE_SOURCE_BAD };

// STAGE_SOURCE_GAME when both are "" (the game's own stages, set untouched). Otherwise
// fills set: a set folder gets its ranking file under data_folder (the player's
// "$XDG_DATA_HOME/zelq-block"; "" keeps no ranking), whose folder is made here; a code
// plays its one stage. STAGE_SOURCE_BAD, with one line in error, for a folder without a
// layout or a malformed code.
StageSource stage_source_prepare(const std::string& stages_dir, const std::string& play_code,
                                 const std::string& data_folder, StageSet* set, std::string* error);
// The player's data folder from the environment, by the same XDG rules as the settings.
std::string stage_source_data_folder();

// What a replay of a recording with header plays: a recording of a stage code plays its
// code when the command line chose no stages (source and set are changed to it). Then
// what is at hand must be what the recording names, the game's own stages read from
// "data/" in the working directory. Returns false with one line in error saying what
// differs. A recording without header lines plays what was chosen, as it always did.
[[nodiscard]] bool stage_source_for_recording(const RunHeader& header, StageSource* source, StageSet* set,
                                              std::string* error);
