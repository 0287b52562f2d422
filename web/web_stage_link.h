// Stages in the page: "index.html#stage=CODE" plays that stage at once, "#edit" opens
// the stage editor on the stage saved in the browser, "#edit=CODE" on a linked stage.
// The page's side is web/stage_link.js; these are the game's side of it.
#pragma once

#include <string>

#include "flow/editor.h"

enum WebLinkMode { WEB_LINK_NONE, WEB_LINK_PLAY, WEB_LINK_EDIT };

// What the page's address asks for, read once before the game flow starts; code is
// the stage code after "=" ("" when none).
WebLinkMode web_link_read(std::string* code);
// The editor's file in the page: the player's own saved stage. A linked or picked stage
// is shown over it until Save.
constexpr const char* WEB_STAGE_PATH = "/saved/stage.dat";
// The page keeps the stage in the browser, saved with its Save button: no file, no key.
constexpr EditorWords WEB_EDITOR_WORDS{"YOUR STAGE", "NEW STAGE: SAVE KEEPS IT IN THIS BROWSER"};
// Shows why a stage link cannot be played; the game's own stages are played instead.
void web_link_broken(const char* reason);
// Tells the page that the linked stage's run is over, so it offers to play it again or
// edit it.
void web_link_run_ended();
// Tells the page that the player left the editor.
void web_link_editor_closed();
