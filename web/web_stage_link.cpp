/*
 * Passes a stage link from the page to the game and tells the page, through hooks it may leave
 * undefined, how that went. A stage save asks the keeper for a copy to IndexedDB. Its callback
 * leaves the result in Module fields, which platform_stage_kept polls.
 */
#include "web_stage_link.h"

#include <emscripten.h>

#include "platform/platform.h"
#include "web_platform.h"

// Only the first colon splits, so "play:a:b" gives WEB_LINK_PLAY with code "a:b", and a lone ":"
// gives WEB_LINK_NONE with an empty code.
WebLinkMode web_link_read(std::string* code) {
  const char* text = emscripten_run_script_string(
      "Module.zelqLink ? Module.zelqLink.mode + ':' + Module.zelqLink.code : ':'");
  const std::string link = text != nullptr ? text : ":";
  const std::size_t colon = link.find(':');
  const std::string mode = link.substr(0, colon);
  *code = colon == std::string::npos ? "" : link.substr(colon + 1);
  if (mode == "play") return WEB_LINK_PLAY;
  if (mode == "edit") return WEB_LINK_EDIT;
  return WEB_LINK_NONE;
}

void web_link_broken(const char* reason) {
  EM_ASM({ if (Module.zelqLinkBroken) Module.zelqLinkBroken(UTF8ToString($0)); }, reason);
}

void web_link_run_ended() {
  EM_ASM({ if (Module.zelqLinkRunEnded) Module.zelqLinkRunEnded(); });
}

void web_link_editor_closed() {
  EM_ASM({ if (Module.zelqEditorClosed) Module.zelqEditorClosed(); });
}

// The saved stages live in the IndexedDB-backed folder pre.js mounts. Only the latest
// save's copy counts: an earlier one that ends later says nothing of the file now.
int platform_stage_saved(const char*, std::string* why) {
  web_keeper_install();
  // The reset comes before zelqKeep, which can call back at once when no IndexedDB folder is
  // mounted; resetting later would wipe that failure.
  EM_ASM({
    var save = (Module.zelqStageSave || 0) + 1;
    Module.zelqStageSave = save;
    Module.zelqStageKept = 0;
    Module.zelqKeep(function(error) {
      if (error) console.warn('ZELQ block: the stage could not be stored: ' + (error.message || error));
      if (save != Module.zelqStageSave) return;
      Module.zelqStageKept = error ? -1 : 1;
      Module.zelqStageWhy = error ? Module.zelqKeepFailure(error) : "";
      if (!error) Module.zelqStageSaves = (Module.zelqStageSaves || 0) + 1;
    });
  });
  return platform_stage_kept(why);
}

// Zero means still copying or nothing saved yet; why is written only on failure.
int platform_stage_kept(std::string* why) {
  const int kept = EM_ASM_INT({ return Module.zelqStageKept || 0; });
  if (kept < 0) {
    const char* text = emscripten_run_script_string("Module.zelqStageWhy || ''");
    *why = text != nullptr ? text : "";
    return PLATFORM_NOT_KEPT;
  }
  return kept > 0 ? PLATFORM_KEPT : PLATFORM_KEEPING;
}
