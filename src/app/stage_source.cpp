/*
 * Settles which stages a run plays and fills the set to match, a stage code taking precedence over
 * a folder. For a replay, stage_source_for_recording starts from such a choice, may swap in the
 * recording's own code, and then compares headers.
 */
#include "app/stage_source.h"

#include "app/user_folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The folder's own name even for "." or "sets/mine/..", from its real path.
std::string folder_name(const std::string& dir) {
  char real[PATH_MAX];
  // When the path cannot be resolved, the name comes from the text as given.
  if (realpath(dir.c_str(), real) != nullptr) return stage_set_name(real);
  return stage_set_name(dir);
}

}  // namespace

std::string stage_source_data_folder() {
  return user_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

StageSource stage_source_prepare(const std::string& stages_dir, const std::string& play_code,
                                 const std::string& data_folder, StageSet* set, std::string* error) {
  if (!play_code.empty()) {
    if (!stage_set_from_code(play_code, set, error)) return STAGE_SOURCE_BAD;
    return STAGE_SOURCE_SET;
  }
  if (stages_dir.empty()) return STAGE_SOURCE_GAME;
  if (!stage_set_load_dir(stages_dir, set, error)) return STAGE_SOURCE_BAD;
  set->name = folder_name(stages_dir);
  // The ranking path is built from the name, so the name must be set first.
  set->ranking_path = stage_set_ranking_path(data_folder, set->name);
  if (!set->ranking_path.empty()) {
    const std::string folder = set->ranking_path.substr(0, set->ranking_path.rfind('/'));
    if (!make_user_folders(folder)) {
      // The set still plays; its ranking cannot be kept this time.
      std::fprintf(stderr, "zelq-block: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
    }
  }
  return STAGE_SOURCE_SET;
}

bool stage_source_for_recording(const RunHeader& header, StageSource* source, StageSet* set, std::string* error) {
  if (header.stages == RUN_STAGES_NONE) return true;
  // Stages already chosen are not replaced by the code; the header comparison below decides
  // whether they fit.
  if (header.stages == RUN_STAGES_CODE && *source == STAGE_SOURCE_GAME) {
    if (!stage_set_from_code(header.code, set, error)) return false;
    *source = STAGE_SOURCE_SET;
  }
  const RunHeader at_hand = run_header_for(*source == STAGE_SOURCE_SET ? set : nullptr, header.draws);
  return run_header_matches(header, at_hand, error);
}
