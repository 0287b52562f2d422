#include "web_platform.h"

#include <emscripten.h>

#include "platform/platform.h"

// The ranking is kept as "/saved/hiscore.dat" on an IndexedDB-backed folder that
// pre.js mounts and reads back before main. The game itself keeps reading and writing
// "data/hiscore.dat", which lives in memory; the two are copied at start-up and after
// every save.

void web_saved_ranking_restore() {
  EM_ASM({
    try {
      Module.zelqShippedRanking = FS.readFile('/data/hiscore.dat', {encoding: 'utf8'});
      if (FS.analyzePath('/saved/hiscore.dat').exists) {
        FS.writeFile('/data/hiscore.dat', FS.readFile('/saved/hiscore.dat'));
      }
    } catch (e) {
      console.warn('ZELQ block: the saved ranking could not be read back: ' + e);
    }
    // The runs kept beside the ranking come back with it.
    try {
      if (FS.analyzePath('/saved/runs').exists) {
        if (!FS.analyzePath('/data/runs').exists) FS.mkdir('/data/runs');
        FS.readdir('/saved/runs').forEach(function(name) {
          if (name != '.' && name != '..') FS.writeFile('/data/runs/' + name, FS.readFile('/saved/runs/' + name));
        });
      }
    } catch (e) {
      console.warn('ZELQ block: the kept runs could not be read back: ' + e);
    }
  });
}

namespace {

// Writes "/saved" to IndexedDB after the ranking or the kept runs changed there.
void sync_saved_storage() {
  EM_ASM({
    // Only the last save matters; a sync already under way is followed by one more.
    if (Module.zelqSyncing) {
      Module.zelqSyncAgain = true;
      return;
    }
    var sync = function() {
      Module.zelqSyncing = true;
      FS.syncfs(false, function(error) {
        Module.zelqSyncing = false;
        if (error) console.warn('ZELQ block: the ranking could not be stored: ' + error);
        if (Module.zelqSyncAgain) {
          Module.zelqSyncAgain = false;
          sync();
        } else {
          Module.zelqSaves = (Module.zelqSaves || 0) + 1;
          // Once the ranking holds an entry the game did not ship with, it is worth
          // keeping: ask once that the browser not evict it. A refusal changes nothing.
          var entered = false;
          try {
            entered = FS.readFile('/saved/hiscore.dat', {encoding: 'utf8'}) != Module.zelqShippedRanking;
          } catch (e) {}
          if (entered && !Module.zelqPersistAsked && navigator.storage && navigator.storage.persist) {
            Module.zelqPersistAsked = true;
            navigator.storage.persist().catch(function() {});
          }
        }
      });
    };
    sync();
  });
}

}  // namespace

void platform_hiscore_saved() {
  const int copied = EM_ASM_INT({
    try {
      FS.writeFile('/saved/hiscore.dat', FS.readFile('/data/hiscore.dat'));
      return 1;
    } catch (e) {
      console.warn('ZELQ block: the ranking could not be kept: ' + e);
      return 0;
    }
  });
  if (copied != 0) sync_saved_storage();
}

int web_player_has_interacted() {
  return EM_ASM_INT({ return Module.zelqInteracted ? 1 : 0; });
}

void web_show_paused(int paused) {
  EM_ASM({ document.body.classList.toggle('paused', $0 != 0); }, paused);
  // Sound stops with the game and comes back with it, once the player has let it start.
  EM_ASM({
    var audio = typeof SDL != 'undefined' ? SDL.audioContext : undefined;
    if (!audio) return;
    if ($0) {
      Module.zelqAudioWasRunning = audio.state == 'running';
      if (Module.zelqAudioWasRunning) audio.suspend();
    } else if (Module.zelqAudioWasRunning) {
      audio.resume();
    }
  }, paused);
}

void web_show_error(const char* message) {
  EM_ASM({
    var line = document.getElementById('status');
    if (line) line.textContent = UTF8ToString($0);
    console.error('ZELQ block: ' + UTF8ToString($0));
  }, message);
}

int web_take_frame_drawn() {
  return EM_ASM_INT({
    var drew = Module.zelqDrew ? 1 : 0;
    Module.zelqDrew = false;
    return drew;
  });
}

void web_report_ticks(int tick_count) {
  EM_ASM({ Module.zelqTicks = $0; }, tick_count);
}

std::string web_sound_saved() {
  constexpr int SAVED_SIZE = 128;  // three short lines
  char text[SAVED_SIZE] = "";
  EM_ASM({
    var saved = '';
    try {
      saved = window.localStorage.getItem('zelq-block-sound') || '';
    } catch (e) {
      console.warn('ZELQ block: the sound settings could not be read: ' + e);
    }
    stringToUTF8(saved, $0, $1);
  }, text, SAVED_SIZE);
  return text;
}

void web_sound_keep(const std::string& lines, int muted) {
  EM_ASM({
    Module.zelqMuted = $1 != 0;
    var button = document.getElementById('mute');
    if (button) button.textContent = $1 ? 'Sound on' : 'Mute';
    try {
      window.localStorage.setItem('zelq-block-sound', UTF8ToString($0));
    } catch (e) {
      console.warn('ZELQ block: the sound settings could not be kept: ' + e);
    }
  }, lines.c_str(), muted);
}

void web_page_attach(void* game) {
  EM_ASM({
    Module.zelqGame = $0;
    if (Module.zelqAttached) Module.zelqAttached();
  }, game);
}

void web_report_playing(int playing) {
  EM_ASM({ if (Module.zelqPlaying) Module.zelqPlaying($0 != 0); }, playing);
}

// The folder mirrors into "/saved/runs": new runs copied, removed ones removed, then the
// same sync as the ranking's (after it, when one is under way).
void platform_runs_saved(const char* folder) {
  const int copied = EM_ASM_INT({
    var from = UTF8ToString($0);
    try {
      if (!FS.analyzePath('/saved').exists) return 0;
      if (!FS.analyzePath('/saved/runs').exists) FS.mkdir('/saved/runs');
      var here = FS.analyzePath(from).exists ? FS.readdir(from) : [];
      FS.readdir('/saved/runs').forEach(function(name) {
        if (name != '.' && name != '..' && here.indexOf(name) < 0) FS.unlink('/saved/runs/' + name);
      });
      here.forEach(function(name) {
        if (name == '.' || name == '..' || FS.analyzePath('/saved/runs/' + name).exists) return;
        FS.writeFile('/saved/runs/' + name, FS.readFile(from + '/' + name));
      });
    } catch (e) {
      console.warn('ZELQ block: the kept runs could not be kept: ' + e);
      return 0;
    }
    return 1;
  }, folder);
  if (copied != 0) sync_saved_storage();
}
