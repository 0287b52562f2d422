// The player's choice of view and sound levels on the desktop, kept apart from SDL: what
// the command line, the settings file and the desktop's size make of it at start-up, and
// what the view keys change. The session (session.h) acts on it.
#pragma once

#include <cstdint>

#include "app/options.h"
#include "app/settings.h"
#include "render/view.h"

// The editor's words are 5 pixels high at scale 1: it opens at this scale at least where
// the desktop has room, unless --scale says otherwise.
constexpr std::int32_t EDITOR_MIN_SCALE = 2;

struct DesktopChoice {
  ViewTurn turn;
  std::int32_t scale;       // the windowed scale, 1..8
  std::int32_t fullscreen;  // 0 or 1
  std::int32_t desktop_w;   // the desktop's size before the game set a video mode; 0 unknown
  std::int32_t desktop_h;
  SoundLevels sound{};
  std::int32_t kept_scale = 1;  // the scale a save keeps: scale, but the game's own under the editor's floor
};

// Each of view, scale, fullscreen, music, effects and mute from the command line when
// given there, else from the settings (none: no usable file), else the design's window
// at full volume. --scale max is the largest scale that fits the desktop (1 when its size
// is unknown); any larger scale, asked for or remembered, is lowered to it, as the scale
// keys never go beyond it. With --edit and no --scale the windowed scale is at least
// EDITOR_MIN_SCALE where that fits the desktop (or its size is unknown); kept_scale
// stays the scale chosen without that floor.
DesktopChoice desktop_choose(const Options& options, const Settings* settings, int desktop_w, int desktop_h);

// The view to open: windowed at the chosen scale, or fullscreen over the desktop.
View desktop_view(const DesktopChoice& choice);

// The choice after the view keys of one batch of requests (INPUT_REQ_TURN,
// INPUT_REQ_FULLSCREEN, INPUT_REQ_SCALE_UP, INPUT_REQ_SCALE_DOWN; others are ignored).
// Scale keys change the windowed scale by one, up only while the larger picture still
// fits the desktop, and do nothing in fullscreen; a turn lowers the scale to what fits the
// desktop the new way round. A turn, or a scale key that changes the scale, makes the
// scale shown the one kept.
DesktopChoice desktop_apply(DesktopChoice choice, std::uint32_t requests);

// base (the settings as loaded) with the choice written into it, for saving (the scale
// kept_scale says): the keys and every line the game does not write stay as they were.
Settings desktop_settings(const DesktopChoice& choice, Settings base);
