// `zelq-block --send URL FILE --name NAME` and `zelq-block --world URL`: the world
// ranking's client (zelq-block-world, installed with the server) does the talking. The
// game hands these options over to it, so the game itself links no network library and
// sends nothing unless the player runs one of them.
#pragma once

#include <string>
#include <vector>

// Whether argv asks for the world ranking's client: its first option is --send or --world.
bool world_handoff_wanted(int argc, char** argv);
// Where to look for the client, in order, for a game at self (its own path): beside it,
// in the build tree's server/ folder beside it, then by name on the PATH.
std::vector<std::string> world_client_candidates(const std::string& self);
// Runs the client in place of the game with the same options. Returns only when no
// client could be started, with the exit status after one line on standard error.
int world_handoff(char** argv);
