// Placeholder until the input module lands.
#include "input/input.h"
void input_open() {}
void input_close() {}
void input_poll() {}
int input_quit_requested() { return 0; }
std::uint32_t input_held(int) { return 0; }
std::uint32_t input_pressed(int) { return 0; }
