#include "input/input.h"

#include "input/input_device.h"

namespace {

InputState state{};

// The source of joystick device d, which feeds pad d; -1 for a third joystick, which
// is ignored.
int joystick_source(int device) { return device >= 0 && device < PAD_COUNT ? SOURCE_JOY0 + device : -1; }

void button_down(InputSource& source, std::uint32_t bits) {
  source.held |= bits;
  source.went_down |= bits;
}

// A release lets go of this source's bits only; a button that went down in the same poll
// is remembered as a tap, so it still counts for this tick.
void button_up(InputSource& source, std::uint32_t bits) {
  source.tapped |= bits & source.went_down;
  source.held &= ~bits;
}

// A key or stick that steers the paddle takes it over from the mouse until the pointer
// moves again. bits are the game's directions, after the view's turn.
void steering_taken_by(std::uint32_t bits) {
  if ((bits & (BTN_UP | BTN_DOWN)) != 0) state.pointer.active = 0;
}

void queue_typed(const TypedEvent& event) {
  TypedQueue& typed = state.typed;
  if (typed.on == 0) return;
  if (event.kind == TYPED_MOUSE_MOVE && typed.count >= TYPED_MOVES_MAX) {
    if (typed.events[typed.count - 1].kind == TYPED_MOUSE_MOVE) typed.events[typed.count - 1] = event;
    return;
  }
  if (typed.count >= TYPED_MAX) return;
  typed.events[typed.count++] = event;
}

// The keyboard drives pad 0 only; keys are told apart by symbol and modifiers alone, and
// the keymap is the one place that says what each means.
void apply_key(const SDL_KeyboardEvent& key, bool down) {
  if (down) queue_typed(TypedEvent{TYPED_KEY, key.keysym.sym, key.keysym.mod, 0, 0, 0});
  const KeyMeaning meaning = keymap_key(state.keymap, key.keysym.sym, key.keysym.mod, state.turn);
  if (meaning.quit != 0 || meaning.requests != 0) {
    // While typing, Escape and Q are the typist's to judge, and M, [ and ] are letters
    // and brackets rather than sound keys.
    if (down && meaning.quit != 0 && state.typed.on == 0) state.quit_request = 1;
    const std::uint32_t kept = state.typed.on == 0 ? meaning.requests : meaning.requests & ~INPUT_REQ_SOUND;
    if (down) state.requests |= kept;
    return;
  }
  const std::uint32_t bits = meaning.buttons;
  if (down) {
    steering_taken_by(bits);
    button_down(state.sources[SOURCE_KEYS], bits);
  } else {
    button_up(state.sources[SOURCE_KEYS], bits);
  }
}

// Each axis owns one pair of direction bits; its latest event alone decides them. A
// stick never latches: flicked out and back within one poll it leaves no trace.
void apply_axis(const SDL_JoyAxisEvent& axis) {
  const int id = joystick_source(axis.which);
  if (id < 0 || axis.axis > 1) return;
  InputSource* source = &state.sources[id];
  const std::uint32_t low = view_map_button(state.turn, axis.axis == 0 ? BTN_LEFT : BTN_UP);
  const std::uint32_t high = view_map_button(state.turn, axis.axis == 0 ? BTN_RIGHT : BTN_DOWN);
  source->held &= ~(low | high);
  std::uint32_t pushed = 0;
  if (axis.value < -STICK_THRESHOLD) pushed = low;
  if (axis.value > STICK_THRESHOLD) pushed = high;
  source->held |= pushed;
  if (INPUT_SOURCE_PADS[id] == 0) steering_taken_by(pushed);
}

void apply_button(const SDL_JoyButtonEvent& button, bool down) {
  const int id = joystick_source(button.which);
  if (id < 0) return;
  const KeyMeaning meaning = keymap_pad_button(state.keymap, button.button, state.turn);
  if (meaning.requests != 0 && down && button.state == SDL_PRESSED) state.requests |= meaning.requests;
  const std::uint32_t bit = meaning.buttons;
  if (down && button.state == SDL_PRESSED) button_down(state.sources[id], bit);
  if (!down && button.state == SDL_RELEASED) button_up(state.sources[id], bit);
}

void apply_mouse_button(const SDL_MouseButtonEvent& button, bool down) {
  if (state.mouse == 0) return;
  queue_typed(TypedEvent{down ? TYPED_MOUSE_DOWN : TYPED_MOUSE_UP, 0, 0, button.button, button.x, button.y});
  std::uint32_t bit = 0;
  if (button.button == SDL_BUTTON_LEFT) bit = BTN_1;
  if (button.button == SDL_BUTTON_RIGHT) bit = BTN_3;
  if (down) {
    button_down(state.sources[SOURCE_MOUSE], bit);
  } else {
    button_up(state.sources[SOURCE_MOUSE], bit);
  }
}

// A pointer that moves over the window or comes into it takes the paddle over. The one
// report that places it when the window has just been made is no movement: that is the
// window appearing under a pointer at rest.
void apply_motion(const SDL_MouseMotionEvent& motion) {
  if (state.mouse == 0) return;
  queue_typed(TypedEvent{TYPED_MOUSE_MOVE, 0, 0, 0, motion.x, motion.y});
  PointerState& p = state.pointer;
  if (state.pointer_placing != 0) {
    state.pointer_placing = 0;
  } else if (p.seen == 0 || motion.x != p.x || motion.y != p.y) {
    p.active = 1;
  }
  p.seen = 1;
  p.known = 1;
  p.x = motion.x;
  p.y = motion.y;
}

// The pointer leaving forgets it; coming back where it left (SDL then reports no motion)
// is a movement too. Losing the keyboard focus or being minimised asks for a pause;
// gaining either back asks for nothing (the player resumes).
void apply_active(const SDL_ActiveEvent& active) {
  PointerState& p = state.pointer;
  if ((active.state & SDL_APPMOUSEFOCUS) != 0) {
    if (active.gain == 0) {
      p.active = 0;
      p.seen = 0;
    } else if (state.mouse != 0 && state.pointer_placing == 0 && p.known != 0 && p.seen == 0) {
      p.active = 1;
      p.seen = 1;
    }
  }
  if (active.gain == 0 && (active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0) {
    state.requests |= INPUT_REQ_FOCUS_LOST;
  }
}

void apply_event(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_JOYBUTTONDOWN) {
    state.any_down = 1;
  }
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
    case SDL_QUIT:
      if (state.typed.on != 0) {
        queue_typed(TypedEvent{TYPED_CLOSE, 0, 0, 0, 0, 0});
      } else {
        state.quit_request = 1;
      }
      break;
    case SDL_VIDEOEXPOSE: state.requests |= INPUT_REQ_EXPOSED; break;
    default: break;  // hats, balls, resize, user events
  }
}

// The pad's sources combined: what they hold, and what each newly holds.
struct PadBits {
  std::uint32_t held;
  std::uint32_t pressed;
};

PadBits pad_bits(int pad) {
  PadBits bits{0, 0};
  for (int i = 0; i < INPUT_SOURCE_COUNT; ++i) {
    if (INPUT_SOURCE_PADS[i] != pad) continue;
    const InputSource& s = state.sources[i];
    bits.held |= s.held;
    // A bit newly held by one device is a press even while another device holds it.
    bits.pressed |= s.held & ~s.held_prev;
  }
  return bits;
}

}  // namespace

void input_open() {
  state.sources = {};
  state.joysticks = {};
  state.requests = 0;
  state.turn = VIEW_LANDSCAPE;
  state.mouse = 1;
  state.pointer = PointerState{};
  state.pointer_placing = 1;
  state.held_override = HeldOverride{};
  state.keymap = keymap_default();
  state.typed = TypedQueue{};
  input_reopen_joysticks();
}

void input_reopen_joysticks() {
  const int count = input_device_joystick_count();
  for (int i = 0; i < PAD_COUNT; ++i) {
    if (state.joysticks[i] != nullptr) input_device_joystick_close(state.joysticks[i]);
    state.joysticks[i] = i < count ? input_device_joystick_open(i) : nullptr;
  }
}

void input_close() {
  for (SDL_Joystick*& joystick : state.joysticks) {
    if (joystick != nullptr) input_device_joystick_close(joystick);
    joystick = nullptr;
  }
}

void input_poll() {
  state.quit_request = 0;
  for (InputSource& source : state.sources) {
    source.held &= ~source.tapped;
    source.tapped = 0;
    source.went_down = 0;
    source.held_prev = source.held;
  }
  state.sources[SOURCE_STEER].held = 0;  // handed in anew by input_steer every tick
  state.sources[SOURCE_TOUCH].held = 0;  // handed in anew by input_touch every tick
  if (state.held_override.active != 0) state.held_override.prev = state.held_override.mask;
  state.held_override.active = 0;
  state.typed.count = 0;
  state.any_down = 0;
  SDL_Event event;
  while (input_device_next_event(&event)) apply_event(event);
  state.pointer_placing = 0;
  // A tap is seen as a press this tick; one pressed again since stays held.
  for (InputSource& source : state.sources) {
    source.tapped &= ~source.held;
    source.held |= source.tapped;
  }
}

int input_quit_requested() { return state.quit_request; }

std::uint32_t input_take_requests() {
  const std::uint32_t requests = state.requests;
  state.requests = 0;
  return requests;
}

void input_set_view(ViewTurn turn) {
  state.turn = turn;
  for (InputSource& source : state.sources) source.held &= ~BTN_DIRECTIONS;
  state.pointer.active = 0;
  state.pointer_placing = 1;
}

std::uint32_t input_held(int pad) {
  if (pad < 0 || pad >= PAD_COUNT) return 0;
  if (pad == 0 && state.held_override.active != 0) return state.held_override.mask;
  return pad_bits(pad).held;
}

std::uint32_t input_pressed(int pad) {
  if (pad < 0 || pad >= PAD_COUNT) return 0;
  const HeldOverride& o = state.held_override;
  if (pad == 0 && o.active != 0) return o.mask & ~o.prev;
  return pad_bits(pad).pressed;
}

void input_set_keymap(const Keymap& map) {
  state.keymap = map;
  for (const int id : {SOURCE_KEYS, SOURCE_JOY0, SOURCE_JOY1}) {
    state.sources[id].held = 0;
    state.sources[id].went_down = 0;
    state.sources[id].tapped = 0;
  }
}

void input_request(std::uint32_t requests) { state.requests |= requests; }

void input_set_mouse(int on) {
  state.mouse = on != 0 ? 1 : 0;
  if (state.mouse == 0) state.pointer.active = 0;
}

PointerState input_pointer() { return state.pointer; }

void input_steer(std::uint32_t bits) { state.sources[SOURCE_STEER].held = bits & (BTN_UP | BTN_DOWN); }

void input_touch(std::uint32_t bits) { state.sources[SOURCE_TOUCH].held = bits; }

void input_hold_pad0(std::uint32_t mask) {
  state.held_override.active = 1;
  state.held_override.mask = mask;
}

int input_any_down() {
  const InputSource& touch = state.sources[SOURCE_TOUCH];
  return state.any_down != 0 || (touch.held & ~touch.held_prev) != 0 ? 1 : 0;
}

void input_hold_pad0_forget() { state.held_override = HeldOverride{}; }

void input_set_typing(int on) {
  state.typed.on = on != 0 ? 1 : 0;
  state.typed.count = 0;
}

void input_typed_add(const TypedEvent& event) { queue_typed(event); }

int input_key_quits(std::int32_t sym, std::int32_t mod) {
  return keymap_key(state.keymap, sym, static_cast<std::uint32_t>(mod), state.turn).quit != 0 ? 1 : 0;
}

int input_typed_count() { return state.typed.count; }

const TypedEvent* input_typed_at(int i) {
  if (i < 0 || i >= state.typed.count) return nullptr;
  return &state.typed.events[i];
}
