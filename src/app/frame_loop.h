// One pass of the main loop: a batch of logic ticks, one draw, the pause, the quit test.
// The loop reaches the clock, input, the game flow and the display only through
// FrameHooks, so the real program passes SDL-backed hooks and tests pass a scripted
// clock.
#pragma once

#include <cstdint>

struct FrameHooks {
  void* context;                                     // handed back to every hook
  std::uint32_t (*now)(void* context);               // SDL_GetTicks
  void (*sleep)(void* context, std::uint32_t ms);    // SDL_Delay
  void (*poll)(void* context);                       // input_poll
  int (*tick)(void* context, std::int32_t tick);     // gameflow_tick: 0 ends the batch
  int (*quit_requested)(void* context);              // input_quit_requested
  void (*present)(void* context);                    // display_present
};

struct FrameLoop {
  std::int32_t tick_count;   // ticks run so far; the first tick gets 1
  std::uint32_t frame_start; // time stamp the next logic time is measured from
  std::int32_t skip_count;   // extra ticks of the next batch
  std::int32_t speed;        // ticks run for each tick of the pacing: 1, more while a replay runs fast
};

// The loop state at start-up, measured from frame_start (taken before the game flow is
// created, so its loading time counts towards the first frame).
FrameLoop frame_loop_start(std::uint32_t frame_start);

// Runs one frame: skip count + 1 ticks of the pacing, each of them speed ticks of the
// game, drawn once at the end. Returns 0 when the player asked to quit during this frame's batch,
// nonzero to go on.
int frame_loop_step(FrameLoop* loop, const FrameHooks& hooks);

// After a pause: the pacing starts again from now, with no extra ticks to catch up on
// the time the game stood still. The tick count goes on where it stopped.
void frame_loop_resume(FrameLoop* loop, std::uint32_t now);
