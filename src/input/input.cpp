#include "input/input.h"

namespace {

InputState state{};

PadState* pad_for_device(int device) {
  if (device < 0 || device >= PAD_COUNT) return nullptr;  // a third joystick is ignored
  return &state.pads[device];
}

void button_down(PadState& pad, std::uint32_t bit) {
  pad.buttons |= bit;
  pad.went_down |= bit;
}

void button_up(PadState& pad, std::uint32_t bit) {
  pad.tapped |= bit & pad.went_down;
  pad.buttons &= ~bit;
}

// The keyboard drives pad 0 only; keys are told apart by symbol and modifiers alone.
void apply_key(const SDL_KeyboardEvent& key, bool down) {
  const KeyMeaning meaning = keymap_key(state.keymap, key.keysym.sym, key.keysym.mod, state.turn);
  if (down && meaning.quit != 0) {
    state.quit_request = 1;
    return;
  }
  if (meaning.requests != 0) {
    if (down) state.requests |= meaning.requests;
    return;
  }
  const std::uint32_t bit = meaning.buttons;
  if (down && (bit & (BTN_UP | BTN_DOWN)) != 0) state.pointer.active = 0;
  if (down) {
    button_down(state.pads[0], bit);
  } else {
    button_up(state.pads[0], bit);
  }
}

// Each axis owns one pair of direction bits; its latest event alone decides them.
void apply_axis(const SDL_JoyAxisEvent& axis) {
  PadState* pad = pad_for_device(axis.which);
  if (pad == nullptr) return;
  std::uint32_t low;
  std::uint32_t high;
  if (axis.axis == 0) {
    low = BTN_LEFT;
    high = BTN_RIGHT;
  } else if (axis.axis == 1) {
    low = BTN_UP;
    high = BTN_DOWN;
    if (pad == &state.pads[0] && (axis.value < -STICK_THRESHOLD || axis.value > STICK_THRESHOLD)) {
      state.pointer.active = 0;  // the stick takes the paddle over until the mouse moves
    }
  } else {
    return;
  }
  low = view_map_button(state.turn, low);
  high = view_map_button(state.turn, high);
  pad->stick &= ~(low | high);
  if (axis.value < -STICK_THRESHOLD) {
    pad->stick |= low;
  } else if (axis.value > STICK_THRESHOLD) {
    pad->stick |= high;
  }
}

void apply_button(const SDL_JoyButtonEvent& button, bool down) {
  PadState* pad = pad_for_device(button.which);
  if (pad == nullptr) return;
  const KeyMeaning meaning = keymap_pad_button(state.keymap, button.button, state.turn);
  if (meaning.requests != 0 && down && button.state == SDL_PRESSED) state.requests |= meaning.requests;
  const std::uint32_t bit = meaning.buttons;
  if (down && button.state == SDL_PRESSED) button_down(*pad, bit);
  if (!down && button.state == SDL_RELEASED) button_up(*pad, bit);
}

void apply_mouse_button(const SDL_MouseButtonEvent& button, bool down) {
  if (state.mouse == 0) return;
  std::uint32_t bit = 0;
  if (button.button == SDL_BUTTON_LEFT) bit = BTN_1;
  if (button.button == SDL_BUTTON_RIGHT) bit = BTN_3;
  if (down) {
    state.pads[0].buttons |= bit;
  } else {
    state.pads[0].buttons &= ~bit;
  }
}

// A window that opens under a resting pointer gets one motion event at that spot; only
// a pointer that goes on to move takes the paddle over.
void apply_motion(const SDL_MouseMotionEvent& motion) {
  if (state.mouse == 0) return;
  PointerState& p = state.pointer;
  if (p.seen != 0 && (motion.x != p.x || motion.y != p.y)) p.active = 1;
  p.seen = 1;
  p.x = motion.x;
  p.y = motion.y;
}

// The pointer leaving forgets it. Losing the keyboard focus or being minimised asks for
// a pause; gaining either back asks for nothing (the player resumes).
void apply_active(const SDL_ActiveEvent& active) {
  if ((active.state & SDL_APPMOUSEFOCUS) != 0 && active.gain == 0) {
    state.pointer.active = 0;
    state.pointer.seen = 0;
  }
  if (active.gain == 0 && (active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0) {
    state.requests |= INPUT_REQ_FOCUS_LOST;
  }
}

void apply_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: apply_key(event.key, true); break;
    case SDL_KEYUP: apply_key(event.key, false); break;
    case SDL_JOYAXISMOTION: apply_axis(event.jaxis); break;
    case SDL_JOYBUTTONDOWN: apply_button(event.jbutton, true); break;
    case SDL_JOYBUTTONUP: apply_button(event.jbutton, false); break;
    case SDL_MOUSEMOTION: apply_motion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN: apply_mouse_button(event.button, true); break;
    case SDL_MOUSEBUTTONUP: apply_mouse_button(event.button, false); break;
    case SDL_ACTIVEEVENT: apply_active(event.active); break;
    case SDL_QUIT: state.quit_request = 1; break;
    case SDL_VIDEOEXPOSE: state.requests |= INPUT_REQ_EXPOSED; break;
    default: break;  // hats, balls, resize, user events
  }
}

const PadState* pad_for_query(int pad) {
  if (pad < 0 || pad >= PAD_COUNT) return nullptr;
  return &state.pads[pad];
}

}  // namespace

void input_open() {
  for (PadState& pad : state.pads) {
    pad.buttons = 0;
    pad.stick = 0;
    pad.tapped = 0;
    pad.joystick = nullptr;
  }
  state.requests = 0;
  state.turn = VIEW_LANDSCAPE;
  state.mouse = 1;
  state.pointer = PointerState{};
  state.held_override = HeldOverride{};
  state.keymap = keymap_default();
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count && i < PAD_COUNT; ++i) {
    state.pads[i].joystick = SDL_JoystickOpen(i);
  }
}

void input_close() {
  for (PadState& pad : state.pads) {
    if (pad.joystick != nullptr) SDL_JoystickClose(pad.joystick);
    pad.joystick = nullptr;
  }
}

void input_poll() {
  state.quit_request = 0;
  for (PadState& pad : state.pads) {
    pad.buttons &= ~pad.tapped;
    pad.tapped = 0;
    pad.went_down = 0;
    pad.buttons_prev = pad.buttons;
    pad.stick_prev = pad.stick;
  }
  state.pointer.steer_prev = state.pointer.steer;
  state.pointer.steer = 0;
  if (state.held_override.active != 0) state.held_override.prev = state.held_override.mask;
  state.held_override.active = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) apply_event(event);
  // A tap is seen as a press this tick; one pressed again since stays held.
  for (PadState& pad : state.pads) {
    pad.tapped &= ~pad.buttons;
    pad.buttons |= pad.tapped;
  }
}

int input_quit_requested() { return state.quit_request; }

std::uint32_t input_take_requests() {
  const std::uint32_t requests = state.requests;
  state.requests = 0;
  return requests;
}

void input_set_view(ViewTurn turn) {
  constexpr std::uint32_t DIRECTIONS = BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT;
  state.turn = turn;
  for (PadState& pad : state.pads) {
    pad.buttons &= ~DIRECTIONS;
    pad.stick &= ~DIRECTIONS;
  }
}

std::uint32_t input_held(int pad) {
  const PadState* p = pad_for_query(pad);
  if (p == nullptr) return 0;
  if (pad != 0) return p->buttons | p->stick;
  if (state.held_override.active != 0) return state.held_override.mask;
  return p->buttons | p->stick | state.pointer.steer;
}

std::uint32_t input_pressed(int pad) {
  const PadState* p = pad_for_query(pad);
  if (p == nullptr) return 0;
  const std::uint32_t live = (p->buttons & ~p->buttons_prev) | (p->stick & ~p->stick_prev);
  if (pad != 0) return live;
  const HeldOverride& o = state.held_override;
  if (o.active != 0) return o.mask & ~o.prev;
  return live | (state.pointer.steer & ~state.pointer.steer_prev);
}

void input_set_keymap(const Keymap& map) {
  state.keymap = map;
  for (PadState& pad : state.pads) pad.buttons = 0;
}

void input_request(std::uint32_t requests) { state.requests |= requests; }

void input_set_mouse(int on) {
  state.mouse = on != 0 ? 1 : 0;
  if (state.mouse == 0) state.pointer.active = 0;
}

PointerState input_pointer() { return state.pointer; }

void input_steer(std::uint32_t bits) { state.pointer.steer = bits & (BTN_UP | BTN_DOWN); }

void input_hold_pad0(std::uint32_t mask) {
  state.held_override.active = 1;
  state.held_override.mask = mask;
}
