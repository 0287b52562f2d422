#include "web_platform.h"

#include <emscripten.h>

#include "platform/platform.h"

// The ranking is kept as "/saved/hiscore.dat" on an IndexedDB-backed folder that
// pre.js mounts and reads back before main. The game itself keeps reading and writing
// "data/hiscore.dat", which lives in memory; the two are copied at start-up, after
// every save, and after another tab's save has been read back.

void web_saved_ranking_restore() {
  EM_ASM({
    // The kept ranking and its runs into the folder the game reads. Again whenever
    // another tab kept its files: the game reads its ranking again before each save and
    // merges what it finds, so that tab's entries stay, and the runs they hold with them.
    Module.zelqTakeSaved = function() {
      try {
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
    };
    try {
      Module.zelqShippedRanking = FS.readFile('/data/hiscore.dat', {encoding: 'utf8'});
    } catch (e) {}
    Module.zelqTakeSaved();
  });
}

void web_keeper_install() {
  EM_ASM({
    if (Module.zelqKeep) return;
    // One copy to IndexedDB at a time: two at once may each write the other's files half
    // done. Saves asked for while a copy runs wait for the next one, which serves them
    // all; each hears whether the copy that took its file succeeded.
    var running = false;
    var waiting = [];
    // Only an IndexedDB folder outlasts the page: when pre.js could not mount one, the
    // files live in memory and nothing is kept.
    var lasting = function() {
      try {
        return FS.lookupPath('/saved').node.mount.type === IDBFS;
      } catch (e) {
        return false;
      }
    };
    // Another tab of the page that kept its files says so, and this one reads them back
    // before its own next copy: a copy mirrors the folder, and one still holding the
    // files read at the start would put them back over that tab's newer ones. Saves this
    // tab has asked for go first.
    var channel = null;
    try {
      channel = new BroadcastChannel('zelq-block-saved');
    } catch (e) {}
    var readBack = false;
    var next = function() {
      if (waiting.length > 0) {
        run();
      } else if (readBack) {
        readAgain();
      }
    };
    var readAgain = function() {
      readBack = false;
      running = true;
      var done = function(error) {
        running = false;
        if (error) {
          console.warn('ZELQ block: the files another tab kept could not be read: ' + (error.message || error));
          Module['zelqSavedUnread'] = true;  // the folder is no mirror to copy from now
        } else {
          if (Module.zelqTakeSaved) Module.zelqTakeSaved();
          Module.zelqReadBacks = (Module.zelqReadBacks || 0) + 1;
        }
        next();
      };
      try {
        FS.syncfs(true, done);
      } catch (e) {
        done(e);
      }
    };
    var run = function() {
      var served = waiting;
      waiting = [];
      running = true;
      var finish = function(error) {
        running = false;
        served.forEach(function(done) { done(error || null); });
        if (!error && channel) channel.postMessage('kept');
        next();
      };
      if (!lasting()) {
        finish({name: 'NoLastingStorage', message: 'no IndexedDB folder is mounted'});
        return;
      }
      // A copy is a mirror: what the folder lacks is deleted from IndexedDB. When the
      // start could not read the saved files back, the folder lacks them all.
      if (Module['zelqSavedUnread']) {
        finish({name: 'SavedUnread', message: 'the saved files could not be read back at the start'});
        return;
      }
      try {
        FS.syncfs(false, finish);
      } catch (e) {
        finish(e);
      }
    };
    Module.zelqKeep = function(done) {
      waiting.push(done);
      if (!running) run();
    };
    if (channel) {
      channel.onmessage = function() {
        if (!lasting() || Module['zelqSavedUnread']) return;
        readBack = true;
        if (!running) next();
      };
    }
    // The reason in words the game's notices can show.
    Module.zelqKeepFailure = function(error) {
      var name = error && error.name ? error.name : "";
      if (name == 'QuotaExceededError') return 'THE BROWSER STORAGE IS FULL';
      if (name == 'NoLastingStorage') return 'THIS BROWSER KEEPS NO FILES';
      if (name == 'SavedUnread') return 'THE BROWSER STORAGE COULD NOT BE READ';
      return 'THE BROWSER DID NOT STORE IT';
    };
  });
}

void platform_hiscore_saved() {
  web_keeper_install();
  EM_ASM({
    try {
      FS.writeFile('/saved/hiscore.dat', FS.readFile('/data/hiscore.dat'));
    } catch (e) {
      console.warn('ZELQ block: the ranking could not be kept: ' + e);
      return;
    }
    Module.zelqKeep(function(error) {
      if (error) {
        Module.zelqSaveFailures = (Module.zelqSaveFailures || 0) + 1;
        console.warn('ZELQ block: the ranking could not be stored: ' + (error.message || error));
        return;
      }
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
    });
  });
}

void web_use_touch_sheet() {
  EM_ASM({
    try {
      FS.writeFile('/data/parts00.png', FS.readFile('/data/parts00-touch.png'));
      // The browser decoded every picture while the page loaded; the game takes those.
      var images = Module.preloadedImages;
      if (images && images['/data/parts00-touch.png']) images['/data/parts00.png'] = images['/data/parts00-touch.png'];
    } catch (e) {
      console.warn('ZELQ block: the title keeps PRESS SPACE: ' + e);
    }
  });
}

// What the page and the game tell each other on every frame goes through plain imported
// functions: an EM_ASM block reads its arguments anew from a signature string at every
// call, which costs more than the rest of a frame on the title.
EM_JS(int, web_interacted_js, (), { return Module.zelqInteracted ? 1 : 0; });
EM_JS(int, web_frame_drawn_js, (), {
  var drew = Module.zelqDrew ? 1 : 0;
  Module.zelqDrew = false;
  return drew;
});
EM_JS(void, web_ticks_js, (int tick_count), { Module.zelqTicks = tick_count; });
EM_JS(int, web_arrived_js, (), { return Module.zelqArrived && Module.zelqArrived.length > 0 ? 1 : 0; });

int web_player_has_interacted() { return web_interacted_js(); }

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
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    console.error('ZELQ block: ' + UTF8ToString($0));
  }, message);
}

int web_take_frame_drawn() { return web_frame_drawn_js(); }

void web_report_ticks(int tick_count) { web_ticks_js(tick_count); }

std::string web_sound_saved() {
  constexpr int SAVED_SIZE = 128;  // three short lines
  char text[SAVED_SIZE] = "";
  EM_ASM({
    var saved = "";
    try {
      saved = window.localStorage.getItem('zelq-block-sound') || "";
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

void platform_file_wanted(const char* path) {
  EM_ASM({ if (Module.zelqWant) Module.zelqWant(UTF8ToString($0)); }, path);
}

void web_title_shown(const std::string& paths) {
  EM_ASM({ if (Module.zelqTitleShown) Module.zelqTitleShown(UTF8ToString($0)); }, paths.c_str());
}

std::string web_take_arrived() {
  constexpr int PATH_MAX_SIZE = 256;  // the game's paths are shorter
  if (web_arrived_js() == 0) return "";
  char path[PATH_MAX_SIZE] = "";
  EM_ASM({ stringToUTF8(Module.zelqArrived.shift(), $0, $1); }, path, PATH_MAX_SIZE);
  return path;
}

// The runs kept beside the ranking go to the same lasting folder, through the same one
// copy at a time as the ranking's.
void platform_runs_saved(const char* folder) {
  web_keeper_install();
  EM_ASM({
    var from = UTF8ToString($0);
    try {
      if (!FS.analyzePath('/saved').exists) return;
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
      return;
    }
    Module.zelqKeep(function(error) {
      if (error) console.warn('ZELQ block: the kept runs could not be stored: ' + (error.message || error));
    });
  }, folder);
}
