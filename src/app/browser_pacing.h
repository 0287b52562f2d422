// How many logic ticks one browser animation frame runs. The browser calls the game once
// per screen refresh, at whatever rate the screen has, and the game must hand control
// back without sleeping; so instead of pausing it keeps the time it owes and runs one
// tick for every whole 16 ms of it. Kept apart from the browser so it can be checked
// directly.
#pragma once

#include <cstdint>

#include "app/pacing.h"

// A frame runs at most this many ticks. Time beyond that (a stalled page, a debugger
// break) is dropped, not caught up, so the game never races to make up a stall.
constexpr std::int32_t BROWSER_MAX_TICKS = 4;

struct BrowserClock {
  std::uint32_t last;    // time stamp of the previous frame (SDL_GetTicks)
  std::int32_t owed_ms;  // time not yet turned into ticks: 0..15 between frames
};

// The clock at start-up, and again on resuming after a pause: the time the game stood
// still is not owed.
constexpr BrowserClock browser_clock_start(std::uint32_t now) { return BrowserClock{now, 0}; }

// Call once per animation frame with the time now. Returns the ticks to run, 0 to
// BROWSER_MAX_TICKS: the owed time divided by 16 (truncating; both are non-negative),
// the remainder kept for the next frame. A clock that steps back counts as no time.
constexpr std::int32_t browser_ticks_due(BrowserClock* clock, std::uint32_t now) {
  std::int32_t elapsed = elapsed_ms(clock->last, now);
  clock->last = now;
  if (elapsed < 0) elapsed = 0;
  // Widened: owed time below 16 plus any elapsed time cannot overflow.
  const std::int64_t owed = std::int64_t{clock->owed_ms} + elapsed;
  const std::int64_t due = owed / FRAME_MS;
  if (due > BROWSER_MAX_TICKS) {
    clock->owed_ms = 0;
    return BROWSER_MAX_TICKS;
  }
  clock->owed_ms = static_cast<std::int32_t>(owed - due * FRAME_MS);
  return static_cast<std::int32_t>(due);
}

// Milliseconds from the clock's last reading until the next tick is due: 1 to FRAME_MS.
// A page woken by a timer that long after the frame runs exactly one tick, never none:
// a timer fires no earlier than asked, and whole milliseconds of a clock that reads
// whole milliseconds pass at least as fast.
constexpr std::int32_t browser_next_tick_ms(const BrowserClock& clock) { return FRAME_MS - clock.owed_ms; }

// A page whose picture stands still (a title between two blinks of its prompt, a stage
// waiting for its launch) need not be called at every screen refresh: each refresh costs
// the browser a rendering pass even when nothing is drawn. After this many frames in a
// row that ran ticks and drew nothing, the page is called by a timer once per tick
// instead (browser_next_tick_ms). Only a picture that moves goes back to the screen's
// refresh, so that motion stays as smooth as before: BROWSER_MOVING_FRAMES frames in a
// row that drew. A lone change (the title's prompt blinking twice a second) is drawn from
// the timer, and the page shows it at the next refresh all the same. The ticks are the
// same either way: browser_ticks_due counts them from the clock.
constexpr std::int32_t BROWSER_IDLE_FRAMES = 4;
constexpr std::int32_t BROWSER_MOVING_FRAMES = 2;

struct BrowserIdle {
  std::int32_t still;   // frames in a row that drew nothing
  std::int32_t moving;  // frames in a row that drew
  int idle;             // 1 while the timer drives the page
};

// Call after each frame that ran ticks, with whether it drew (nonzero). Returns whether
// the timer drives the page from now on (1) or the screen's refresh (0).
constexpr int browser_idle_step(BrowserIdle* idle, int drew) {
  if (drew != 0) {
    idle->still = 0;
    if (idle->moving < BROWSER_MOVING_FRAMES) idle->moving += 1;
    if (idle->moving == BROWSER_MOVING_FRAMES) idle->idle = 0;
  } else {
    idle->moving = 0;
    if (idle->still < BROWSER_IDLE_FRAMES) {
      idle->still += 1;
      if (idle->still == BROWSER_IDLE_FRAMES) idle->idle = 1;
    }
  }
  return idle->idle;
}
