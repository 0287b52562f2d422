// The bits of a pad's button mask, as the game logic reads them: four directions and
// eight buttons. Every input device is turned into these bits by the input module; the
// view's arrow turning (fixed/view_geometry.h) maps the directions among themselves.
// Beside them, the bits of the requests a key or pad button makes of the desktop and
// the frame loop, which the key table (input/keymap.h) hands out as buttons.
#pragma once

#include <cstdint>

constexpr std::uint32_t BTN_UP = 0x1;
constexpr std::uint32_t BTN_DOWN = 0x2;
constexpr std::uint32_t BTN_LEFT = 0x4;
constexpr std::uint32_t BTN_RIGHT = 0x8;
constexpr std::uint32_t BTN_1 = 0x10;
constexpr std::uint32_t BTN_2 = 0x20;
constexpr std::uint32_t BTN_3 = 0x40;
constexpr std::uint32_t BTN_4 = 0x80;
constexpr std::uint32_t BTN_5 = 0x100;
constexpr std::uint32_t BTN_6 = 0x200;
constexpr std::uint32_t BTN_7 = 0x400;
constexpr std::uint32_t BTN_8 = 0x800;

constexpr std::uint32_t BTN_DIRECTIONS = BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT;
constexpr std::uint32_t BTN_START_MASK = 0xf0;   // BTN_1..BTN_4: start, continue
constexpr std::uint32_t BTN_LAUNCH_MASK = 0x38;  // BTN_RIGHT, BTN_1, BTN_2
constexpr std::uint32_t BTN_FAST_MASK = 0x3c0;   // BTN_3..BTN_6: fast paddle
// The bits the logic reads while they are held (the paddle's moves and speed); every
// other bit acts only on the tick it is pressed.
constexpr std::uint32_t BTN_HOLD_READ_MASK = BTN_DIRECTIONS | BTN_FAST_MASK;

// Requests for the desktop view and the frame loop, never seen by the game logic.
constexpr std::uint32_t INPUT_REQ_PAUSE = 0x1;       // P or Pause (the pause action)
constexpr std::uint32_t INPUT_REQ_FULLSCREEN = 0x2;  // F11 or Alt+Enter
constexpr std::uint32_t INPUT_REQ_TURN = 0x4;        // F10
constexpr std::uint32_t INPUT_REQ_SCALE_UP = 0x8;    // = or the keypad's plus
constexpr std::uint32_t INPUT_REQ_SCALE_DOWN = 0x10; // - or the keypad's minus
constexpr std::uint32_t INPUT_REQ_FOCUS_LOST = 0x20; // input focus lost or window minimised
constexpr std::uint32_t INPUT_REQ_EXPOSED = 0x40;    // window uncovered, to be repainted
constexpr std::uint32_t INPUT_REQ_MUTE = 0x80;         // M (the mute action)
constexpr std::uint32_t INPUT_REQ_MUSIC_UP = 0x100;    // ]
constexpr std::uint32_t INPUT_REQ_MUSIC_DOWN = 0x200;  // [
constexpr std::uint32_t INPUT_REQ_EFFECTS_UP = 0x400;  // Shift+]
constexpr std::uint32_t INPUT_REQ_EFFECTS_DOWN = 0x800;  // Shift+[
constexpr std::uint32_t INPUT_REQ_SOUND =
    INPUT_REQ_MUTE | INPUT_REQ_MUSIC_UP | INPUT_REQ_MUSIC_DOWN | INPUT_REQ_EFFECTS_UP | INPUT_REQ_EFFECTS_DOWN;
// The keys of a replay (1, 2, 3, 4, the full stop and Home), which only a replay heeds:
// x1, x2, x4 and x8, one tick while paused, and the run again from its start.
constexpr std::uint32_t INPUT_REQ_SPEED_1 = 0x1000;
constexpr std::uint32_t INPUT_REQ_SPEED_2 = 0x2000;
constexpr std::uint32_t INPUT_REQ_SPEED_4 = 0x4000;
constexpr std::uint32_t INPUT_REQ_SPEED_8 = 0x8000;
constexpr std::uint32_t INPUT_REQ_STEP = 0x10000;
constexpr std::uint32_t INPUT_REQ_RESTART = 0x20000;
constexpr std::uint32_t INPUT_REQ_REPLAY = INPUT_REQ_SPEED_1 | INPUT_REQ_SPEED_2 | INPUT_REQ_SPEED_4 |
                                           INPUT_REQ_SPEED_8 | INPUT_REQ_STEP | INPUT_REQ_RESTART;
