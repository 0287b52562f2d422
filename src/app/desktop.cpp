/*
 * Start-up choices and view keys are reduced here to one DesktopChoice, which in turn yields the
 * View to open or the Settings to save. The functions keep no state: each takes values and returns
 * a new one, so a caller must store what desktop_apply returns. The scale on show and kept_scale
 * travel separately.
 */
#include "app/desktop.h"

#include <algorithm>

#include "input/input.h"

namespace {

bool desktop_known(const DesktopChoice& c) { return c.desktop_w > 0 && c.desktop_h > 0; }

int fit_scale(const DesktopChoice& c, ViewTurn turn) {
  return view_fit_scale(turn, c.desktop_w, c.desktop_h);
}

}  // namespace

DesktopChoice desktop_choose(const Options& options, const Settings* settings, int desktop_w, int desktop_h) {
  const Settings base = settings != nullptr ? *settings : settings_default();
  DesktopChoice choice{base.turn, base.scale, base.fullscreen, desktop_w, desktop_h, base.sound};
  if (options.music != OPTION_UNSET) choice.sound.music = options.music;
  if (options.effects != OPTION_UNSET) choice.sound.effects = options.effects;
  if (options.mute != OPTION_UNSET) choice.sound.mute = options.mute;
  if (options.turn != OPTION_UNSET) choice.turn = static_cast<ViewTurn>(options.turn);
  if (options.fullscreen != OPTION_UNSET) choice.fullscreen = options.fullscreen;
  if (options.scale == OPTION_SCALE_MAX) {
    // choice.turn must be final by now, because the scale that fits depends on which way the
    // picture lies.
    choice.scale = fit_scale(choice, choice.turn);
  } else if (options.scale != OPTION_UNSET) {
    choice.scale = options.scale;
  }
  choice.scale = std::clamp(choice.scale, VIEW_MIN_SCALE, VIEW_MAX_SCALE);
  // The rule of the scale keys: never a window larger than the desktop.
  if (desktop_known(choice)) choice.scale = std::min(choice.scale, fit_scale(choice, choice.turn));
  // Taken after both limits but before the editor's floor, so a save never sees the raised scale.
  choice.kept_scale = choice.scale;
  // The game's scale is the player's; the editor only shows itself larger, and a save
  // keeps the game's.
  if (!options.edit_path.empty() && options.scale == OPTION_UNSET) {
    const int room = desktop_known(choice) ? fit_scale(choice, choice.turn) : EDITOR_MIN_SCALE;
    // With a chosen scale of 1 and room for 3 this gives max(1, min(2, 3)) = 2; with room for 1 it
    // stays 1, and a chosen 4 stays 4.
    choice.scale = std::max(choice.scale, std::min(EDITOR_MIN_SCALE, room));
  }
  return choice;
}

View desktop_view(const DesktopChoice& choice) {
  if (choice.fullscreen != 0) return view_fullscreen(choice.turn, choice.desktop_w, choice.desktop_h);
  return view_windowed(choice.turn, choice.scale);
}

DesktopChoice desktop_apply(DesktopChoice choice, std::uint32_t requests) {
  // Compared at the end, so switching fullscreen alone leaves kept_scale as it was.
  const std::int32_t shown = choice.scale;
  if ((requests & INPUT_REQ_TURN) != 0) {
    choice.turn = choice.turn == VIEW_UPRIGHT ? VIEW_LANDSCAPE : VIEW_UPRIGHT;
    if (desktop_known(choice)) choice.scale = std::min(choice.scale, fit_scale(choice, choice.turn));
  }
  if ((requests & INPUT_REQ_FULLSCREEN) != 0) choice.fullscreen = choice.fullscreen != 0 ? 0 : 1;
  if (choice.fullscreen == 0) {
    // Worked out after the turn and fullscreen requests, so scale keys in the same batch act on
    // the new state.
    const int top = desktop_known(choice) ? fit_scale(choice, choice.turn) : VIEW_MAX_SCALE;
    if ((requests & INPUT_REQ_SCALE_UP) != 0 && choice.scale < top) ++choice.scale;
    // Up and down in one batch cancel out, except at top, where only the step down happens.
    if ((requests & INPUT_REQ_SCALE_DOWN) != 0 && choice.scale > VIEW_MIN_SCALE) --choice.scale;
  }
  // The player chose the scale on show.
  if ((requests & INPUT_REQ_TURN) != 0 || choice.scale != shown) choice.kept_scale = choice.scale;
  return choice;
}

Settings desktop_settings(const DesktopChoice& choice, Settings base) {
  base.turn = choice.turn;
  base.scale = choice.kept_scale;
  base.fullscreen = choice.fullscreen;
  base.sound = choice.sound;
  return base;
}
