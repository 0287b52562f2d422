#include "web_stage_link.h"

#include <emscripten.h>

#include "platform/platform.h"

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

// The saved stages live in the IndexedDB-backed folder pre.js mounts.
void platform_stage_saved(const char*) {
  EM_ASM({
    FS.syncfs(false, function(error) {
      if (error) console.warn('ZELQ block: the stage could not be stored: ' + error);
      Module.zelqStageSaves = (Module.zelqStageSaves || 0) + 1;
    });
  });
}
