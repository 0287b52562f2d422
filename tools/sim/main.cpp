// zelq-block-sim: replays the game headless from a script of button presses.
#include "sim_run.h"

int main(int argc, char** argv) { return sim_main(argc, argv); }
