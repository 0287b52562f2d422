#include "upright_keys.h"

#include <array>

namespace {

// Far more events than a tick ever sees; any beyond stay queued unturned, ahead of the
// turned ones.
constexpr int MAX_QUEUED_EVENTS = 256;

}  // namespace

void upright_keys_turn_queued() {
  std::array<SDL_Event, MAX_QUEUED_EVENTS> events;
  int count = 0;
  while (count < MAX_QUEUED_EVENTS && SDL_PollEvent(&events[count])) ++count;
  for (int i = 0; i < count; ++i) {
    SDL_Event& event = events[i];
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      event.key.keysym.sym = upright_arrow_key(event.key.keysym.sym);
    }
    SDL_PushEvent(&event);
  }
}
