// Keyboard and joystick events turned into per-pad button masks. Call input_open once
// after SDL's joystick subsystem is up, input_poll at the start of every logic tick,
// then query; input_close at shutdown.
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

constexpr std::uint32_t BTN_START_MASK = 0xf0;   // BTN_1..BTN_4: start, continue
constexpr std::uint32_t BTN_LAUNCH_MASK = 0x38;  // BTN_RIGHT, BTN_1, BTN_2
constexpr std::uint32_t BTN_FAST_MASK = 0x3c0;   // BTN_3..BTN_6: fast paddle

constexpr int PAD_COUNT = 2;
constexpr int STICK_THRESHOLD = 20000;

void input_open();
void input_close();
// Clears the quit request, saves the masks as the previous ones, drains SDL's queue.
void input_poll();
int input_quit_requested();
std::uint32_t input_held(int pad);     // 0 for pads other than 0 and 1
std::uint32_t input_pressed(int pad);  // newly set this poll; 0 for other pads
