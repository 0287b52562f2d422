#include "app/session.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/pacing.h"
#include "app/sound_keys.h"
#include "input/input.h"
#include "sound/sound.h"

namespace {

constexpr std::uint32_t VIEW_KEYS =
    INPUT_REQ_TURN | INPUT_REQ_FULLSCREEN | INPUT_REQ_SCALE_UP | INPUT_REQ_SCALE_DOWN;

void pause(Session* session) {
  if (session->paused != 0) return;
  session->paused = 1;
  session->repaint = 1;
  sound_pause();
}

// The time spent paused, or on a new video mode and the settings' two flushes, is not
// play time: without this the loop would run it as catch-up ticks.
void restart_pacing(Session* session) {
  if (session->loop != nullptr) frame_loop_resume(session->loop, SDL_GetTicks());
}

void resume(Session* session) {
  session->paused = 0;
  sound_resume();
  restart_pacing(session);
}

// Writes the lines the player changed through the game, so a line edited in the file
// while the game runs stays; the "demo" line only the once a file without one takes this
// start's --demo.
void save_choice(Session* session) {
  if (session->settings_path.empty()) return;
  Settings next = desktop_settings(session->choice, session->settings);
  next.rewrite = session->changed;
  if (session->demo_to_save == 0) next.demo = -1;  // left as the file has it
  std::string error;
  if (!settings_save(session->settings_path, next, &error)) {
    std::fprintf(stderr, "zelq-block: settings not saved: %s\n", error.c_str());
    return;
  }
  session->demo_to_save = 0;
}

void change_view(Session* session, std::uint32_t requests) {
  const DesktopChoice next = desktop_apply(session->choice, requests);
  const View view = desktop_view(next);
  const View& now = session->display->view;
  if (view.turn == now.turn && view.scale == now.scale && view.fullscreen == now.fullscreen &&
      next.scale == session->choice.scale) {
    return;
  }
  if (display_set_view(session->display, view) == 0) {
    std::fprintf(stderr, "zelq-block: cannot show the view asked for: %s\n", SDL_GetError());
    // Back to the view that worked, so the game has a frame to draw into.
    if (display_set_view(session->display, desktop_view(session->choice)) == 0) {
      std::fprintf(stderr, "zelq-block: cannot show the previous view either: %s\n", SDL_GetError());
    }
    // The old surface went with the failed calls: without a frame there is no way on.
    if (session->display->screen == nullptr) session->lost = 1;
    restart_pacing(session);
    return;
  }
  if (next.turn != session->choice.turn) session->changed |= SETTINGS_LINE_VIEW;
  if (next.kept_scale != session->choice.kept_scale) session->changed |= SETTINGS_LINE_SCALE;
  if (next.fullscreen != session->choice.fullscreen) session->changed |= SETTINGS_LINE_FULLSCREEN;
  session->choice = next;
  input_set_view(next.turn);
  session->repaint = 1;
  save_choice(session);
  restart_pacing(session);
}

void change_sound(Session* session, std::uint32_t requests) {
  const SoundLevels was = session->choice.sound;
  session->choice.sound = sound_keys_apply(was, requests);
  const SoundLevels& now = session->choice.sound;
  if (now.music != was.music) session->changed |= SETTINGS_LINE_MUSIC;
  if (now.effects != was.effects) session->changed |= SETTINGS_LINE_EFFECTS;
  if (now.mute != was.mute) session->changed |= SETTINGS_LINE_MUTE;
  sound_set_levels(session->choice.sound);
  display_set_notice(session->display, sound_keys_notice(session->choice.sound, requests).c_str());
  session->repaint = 1;  // a paused game shows the notice too
  save_choice(session);
  // The save waited on the disk: that time is not owed as catch-up ticks either.
  restart_pacing(session);
}

}  // namespace

Settings session_read_settings(const std::string& path, int* loaded) {
  Settings settings = settings_default();
  *loaded = -1;
  if (path.empty()) return settings;
  std::string messages;
  switch (settings_load(path, &settings, &messages)) {
    case SETTINGS_LOADED:
      *loaded = 1;
      // A skipped line costs only itself: the rest of the file counts.
      for (std::size_t at = 0; at < messages.size();) {
        const std::size_t end = messages.find('\n', at);
        std::fprintf(stderr, "zelq-block: %s\n", messages.substr(at, end - at).c_str());
        at = end == std::string::npos ? messages.size() : end + 1;
      }
      break;
    case SETTINGS_MISSING: break;  // the first start: nothing chosen yet
    case SETTINGS_BAD:
      *loaded = 0;
      std::fprintf(stderr, "zelq-block: settings ignored, defaults used, file left as it is: %s\n",
                   messages.c_str());
      break;
  }
  return settings;
}

Session session_start(const Options& options) {
  Session session{};
  session.settings_path = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  int loaded = 0;
  session.settings = session_read_settings(session.settings_path, &loaded);
  // A file that could not be read is not saved over: the player may still want it.
  if (loaded == 0) session.settings_path.clear();
  const Settings* from_file = loaded == 1 ? &session.settings : nullptr;
  // Before any video mode is set this is the desktop's own resolution.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  const int w = info != nullptr ? info->current_w : 0;
  const int h = info != nullptr ? info->current_h : 0;
  session.choice = desktop_choose(options, from_file, w, h);
  session.demo = options.demo != OPTION_UNSET ? options.demo : session.settings.demo == 1;
  // A file that says nothing about the demo keeps the choice of this start with the
  // next save (the launcher's --demo on a first start); one that says something keeps it.
  if (session.settings.demo < 0 && options.demo != OPTION_UNSET) {
    session.settings.demo = options.demo;
    session.demo_to_save = 1;
  }
  input_set_keymap(session.settings.keymap);
  sound_set_levels(session.choice.sound);
  // The same choice with no desktop to fit is the scale that was asked for.
  const int asked = desktop_choose(options, from_file, 0, 0).kept_scale;
  if (session.choice.fullscreen == 0 && session.choice.kept_scale < asked) {
    std::fprintf(stderr, "zelq-block: scale %d does not fit the %dx%d desktop; using %d, the largest that does\n",
                 asked, w, h, static_cast<int>(session.choice.scale));
  }
  return session;
}

View session_view(const Session& session) { return desktop_view(session.choice); }

void session_handle(Session* session, std::uint32_t requests) {
  if ((requests & VIEW_KEYS) != 0) change_view(session, requests & VIEW_KEYS);
  if ((requests & SOUND_KEYS) != 0) change_sound(session, requests & SOUND_KEYS);
  if ((requests & INPUT_REQ_EXPOSED) != 0) {
    session->repaint = 1;
    display_repaint(session->display);
  }
  if ((requests & INPUT_REQ_PAUSE) != 0) {
    if (session->paused != 0) {
      resume(session);
    } else {
      pause(session);
    }
  }
  if ((requests & INPUT_REQ_FOCUS_LOST) != 0) pause(session);  // after P: leaving always pauses
  session->replay_requests |= requests & INPUT_REQ_REPLAY;
}

int session_paused_step(Session* session) {
  input_poll();
  if (input_quit_requested() != 0) return 0;
  session_handle(session, input_take_requests());
  if (session->lost != 0) return 0;
  if (session->paused != 0 && (input_pressed(0) & BTN_START_MASK) != 0) resume(session);
  if (session->paused == 0) return 1;
  if (display_notice_age(session->display) != 0) session->repaint = 1;
  if (session->repaint != 0) {
    display_present_paused(session->display);
    session->repaint = 0;
  }
  SDL_Delay(FRAME_MS);
  return 1;
}
