#include "input/keymap.h"

#include <algorithm>
#include <cstring>

#include "fixed/buttons.h"

namespace {

struct KeyName {
  std::int32_t code;
  const char* name;
};

// SDL 1.2's key names (SDL_GetKeyName) with "_" for a space, by SDL 1.2's key numbers. The
// world keys (160..255) are named "world_N" by rule instead of by row. (The page's SDL
// numbers its keys otherwise, but the page reads no key lines.)
constexpr KeyName KEY_NAMES[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
    {32, "space"}, {33, "!"}, {34, "\""}, {35, "#"}, {36, "$"}, {38, "&"}, {39, "'"}, {40, "("},
    {41, ")"}, {42, "*"}, {43, "+"}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {48, "0"},
    {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"}, {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"},
    {57, "9"}, {58, ":"}, {59, ";"}, {60, "<"}, {61, "="}, {62, ">"}, {63, "?"}, {64, "@"},
    {91, "["}, {92, "\\"}, {93, "]"}, {94, "^"}, {95, "_"}, {96, "`"}, {97, "a"}, {98, "b"},
    {99, "c"}, {100, "d"}, {101, "e"}, {102, "f"}, {103, "g"}, {104, "h"}, {105, "i"}, {106, "j"},
    {107, "k"}, {108, "l"}, {109, "m"}, {110, "n"}, {111, "o"}, {112, "p"}, {113, "q"}, {114, "r"},
    {115, "s"}, {116, "t"}, {117, "u"}, {118, "v"}, {119, "w"}, {120, "x"}, {121, "y"}, {122, "z"},
    {127, "delete"}, {256, "[0]"}, {257, "[1]"}, {258, "[2]"}, {259, "[3]"}, {260, "[4]"},
    {261, "[5]"}, {262, "[6]"}, {263, "[7]"}, {264, "[8]"}, {265, "[9]"}, {266, "[.]"},
    {267, "[/]"}, {268, "[*]"}, {269, "[-]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"},
    {273, "up"}, {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"},
    {279, "end"}, {280, "page_up"}, {281, "page_down"}, {282, "f1"}, {283, "f2"}, {284, "f3"},
    {285, "f4"}, {286, "f5"}, {287, "f6"}, {288, "f7"}, {289, "f8"}, {290, "f9"}, {291, "f10"},
    {292, "f11"}, {293, "f12"}, {294, "f13"}, {295, "f14"}, {296, "f15"}, {300, "numlock"},
    {301, "caps_lock"}, {302, "scroll_lock"}, {303, "right_shift"}, {304, "left_shift"},
    {305, "right_ctrl"}, {306, "left_ctrl"}, {307, "right_alt"}, {308, "left_alt"},
    {309, "right_meta"}, {310, "left_meta"}, {311, "left_super"}, {312, "right_super"},
    {313, "alt_gr"}, {314, "compose"}, {315, "help"}, {316, "print_screen"}, {317, "sys_req"},
    {318, "break"}, {319, "menu"}, {320, "power"}, {321, "euro"}, {322, "undo"},
};
constexpr std::int32_t WORLD_FIRST = 160;  // SDLK_WORLD_0
constexpr std::int32_t WORLD_LAST = 255;   // SDLK_WORLD_95
constexpr int WORLD_NAME_SIZE = 9;  // "world_95" and its end

constexpr auto WORLD_NAMES = [] {
  std::array<std::array<char, WORLD_NAME_SIZE>, WORLD_LAST - WORLD_FIRST + 1> names{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto& name = names[i];
    const char prefix[] = "world_";
    std::size_t at = 0;
    for (; prefix[at] != '\0'; ++at) name[at] = prefix[at];
    if (i >= 10) name[at++] = static_cast<char>('0' + i / 10);  // truncating: i is 0..95
    name[at] = static_cast<char>('0' + i % 10);
  }
  return names;
}();

// Keys that mean the same whatever the table says.
struct FixedKey {
  SDLKey sym;
  std::uint32_t need_mod;  // these modifier bits must be down (any of them), or 0
  KeyMeaning meaning;
};
constexpr FixedKey FIXED_KEYS[] = {
    {SDLK_ESCAPE, 0, {0, 0, 1}},
    {SDLK_RETURN, KMOD_ALT, {0, INPUT_REQ_FULLSCREEN, 0}},
    {SDLK_LEFTBRACKET, KMOD_SHIFT, {0, INPUT_REQ_EFFECTS_DOWN, 0}},
    {SDLK_RIGHTBRACKET, KMOD_SHIFT, {0, INPUT_REQ_EFFECTS_UP, 0}},
    {SDLK_LEFTBRACKET, 0, {0, INPUT_REQ_MUSIC_DOWN, 0}},
    {SDLK_RIGHTBRACKET, 0, {0, INPUT_REQ_MUSIC_UP, 0}},
    {SDLK_F11, 0, {0, INPUT_REQ_FULLSCREEN, 0}},
    {SDLK_F10, 0, {0, INPUT_REQ_TURN, 0}},
    {SDLK_EQUALS, 0, {0, INPUT_REQ_SCALE_UP, 0}},
    {SDLK_KP_PLUS, 0, {0, INPUT_REQ_SCALE_UP, 0}},
    {SDLK_MINUS, 0, {0, INPUT_REQ_SCALE_DOWN, 0}},
    {SDLK_KP_MINUS, 0, {0, INPUT_REQ_SCALE_DOWN, 0}},
};

// The replay's keys, for a key the table leaves free: a player who binds one of them
// to an action keeps it for that action.
constexpr FixedKey REPLAY_KEYS[] = {
    {SDLK_1, 0, {0, INPUT_REQ_SPEED_1, 0}}, {SDLK_2, 0, {0, INPUT_REQ_SPEED_2, 0}},
    {SDLK_3, 0, {0, INPUT_REQ_SPEED_4, 0}}, {SDLK_4, 0, {0, INPUT_REQ_SPEED_8, 0}},
    {SDLK_PERIOD, 0, {0, INPUT_REQ_STEP, 0}}, {SDLK_HOME, 0, {0, INPUT_REQ_RESTART, 0}},
};

// The button bits a line's binding gives each action.
constexpr std::array<std::uint32_t, ACTION_COUNT> ACTION_BUTTONS = {BTN_LEFT, BTN_RIGHT, BTN_UP, BTN_DOWN,
                                                                    BTN_1,    BTN_3,     0,      0};

constexpr Binding DEFAULT_KEYS[] = {
    {SDLK_LEFT, ACTION_LEFT, BTN_LEFT, 0},     {SDLK_RIGHT, ACTION_RIGHT, BTN_RIGHT, 0},
    {SDLK_UP, ACTION_UP, BTN_UP, 0},           {SDLK_DOWN, ACTION_DOWN, BTN_DOWN, 0},
    {SDLK_z, ACTION_LAUNCH, BTN_1, 0},         {SDLK_SPACE, ACTION_LAUNCH, BTN_1, 0},
    {SDLK_RETURN, ACTION_LAUNCH, BTN_1, 0},    {SDLK_KP_ENTER, ACTION_LAUNCH, BTN_1, 0},
    {SDLK_x, ACTION_LAUNCH, BTN_2, 0},         {SDLK_c, ACTION_FAST, BTN_3, 0},
    {SDLK_v, ACTION_FAST, BTN_4, 0},           {SDLK_p, ACTION_PAUSE, 0, 0},
    {SDLK_PAUSE, ACTION_PAUSE, 0, 0},          {SDLK_m, ACTION_MUTE, 0, 0},
    {SDLK_q, ACTION_QUIT, 0, 0},
};

constexpr Binding DEFAULT_PAD[] = {
    {0, ACTION_LAUNCH, BTN_1, 0}, {1, ACTION_LAUNCH, BTN_2, 0}, {2, ACTION_FAST, BTN_3, 0},
    {3, ACTION_FAST, BTN_4, 0},   {4, ACTION_FAST, BTN_5, 0},   {5, ACTION_FAST, BTN_6, 0},
    {6, ACTION_UNNAMED, BTN_7, 0}, {7, ACTION_UNNAMED, BTN_8, 0},
};
static_assert(std::size(DEFAULT_KEYS) <= KEYMAP_MAX_BINDINGS && std::size(DEFAULT_PAD) <= KEYMAP_MAX_BINDINGS);
// Every action rebound to a full line, with the unnamed defaults still there, fits.
static_assert(ACTION_COUNT * KEYMAP_LINE_KEYS + 2 <= KEYMAP_MAX_BINDINGS);

template <std::size_t N>
BindingTable table_of(const Binding (&rows)[N]) {
  BindingTable table{};
  for (const Binding& b : rows) table.entries[table.count++] = b;
  return table;
}

const Binding* find(const BindingTable& table, std::int32_t code) {
  for (int i = 0; i < table.count; ++i) {
    if (table.entries[i].code == code) return &table.entries[i];
  }
  return nullptr;
}

KeyMeaning meaning_of(const Binding& b, ViewTurn turn) {
  switch (b.action) {
    case ACTION_PAUSE: return {0, INPUT_REQ_PAUSE, 0};
    case ACTION_MUTE: return {0, INPUT_REQ_MUTE, 0};
    case ACTION_QUIT: return {0, 0, 1};
    default: return {view_map_button(turn, b.buttons), 0, 0};
  }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool same_word(const char* begin, const char* end, const char* word) {
  const std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(end - begin) != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char a = begin[i] >= 'A' && begin[i] <= 'Z' ? static_cast<char>(begin[i] - 'A' + 'a') : begin[i];
    if (a != word[i]) return false;
  }
  return true;
}

// A button number 0..KEYMAP_PAD_BUTTONS-1 written in decimal, at most two digits.
bool button_from_word(const char* begin, const char* end, std::int32_t* button) {
  if (end - begin < 1 || end - begin > 2) return false;
  std::int32_t value = 0;
  for (const char* c = begin; c < end; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
  }
  if (value >= KEYMAP_PAD_BUTTONS) return false;
  *button = value;
  return true;
}

bool is_fixed_key(std::int32_t code) {
  for (const FixedKey& f : FIXED_KEYS) {
    if (f.sym == code && f.need_mod == 0) return true;
  }
  return false;
}

struct Word {
  const char* begin;
  const char* end;
};

// Splits begin..end at spaces into at most max words; returns how many there were in all.
int split(const char* begin, const char* end, Word* words, int max) {
  int count = 0;
  for (const char* at = begin; at < end;) {
    while (at < end && is_space(*at)) ++at;
    if (at == end) break;
    const char* word_end = at;
    while (word_end < end && !is_space(*word_end)) ++word_end;
    if (count < max) words[count] = Word{at, word_end};
    ++count;
    at = word_end;
  }
  return count;
}

std::string text_of(Word w) { return std::string(w.begin, static_cast<std::size_t>(w.end - w.begin)); }

// What a line for action gives code: the button the default table gives that key for the
// same action (X launches as BTN_2, pad button 4 moves fast as BTN_5), else the action's
// own. So a key keeps its button when a line names it again, and "--keys" reads back.
std::uint32_t buttons_for(const BindingTable& defaults, std::int32_t code, int action) {
  const Binding* b = find(defaults, code);
  return b != nullptr && b->action == action ? b->buttons : ACTION_BUTTONS[action];
}

// Lets go of what a line for action replaces: the keys it names, whatever they did; the
// keys earlier lines gave action; and the default keys that press action's own button.
// A default key of action that presses another button (X for launch, V for fast) stays:
// it starts a run as well, and binding launch must not take that from it.
void remove_replaced(BindingTable* table, const BindingTable& defaults, const std::int32_t* codes, int code_count,
                     int action) {
  int kept = 0;
  for (int i = 0; i < table->count; ++i) {
    const Binding& b = table->entries[i];
    const bool named = std::find(codes, codes + code_count, b.code) != codes + code_count;
    const bool replaced = b.action == action && (b.line != 0 || b.buttons == ACTION_BUTTONS[action]);
    if (named) continue;
    if (replaced) {
      // A key an earlier line took and this one lets go of goes back to a default that no
      // line lets go of (Q quits, X and V press buttons of their own): "--keys" has no way
      // to show such a key doing nothing, so it would come back on reading the text again.
      const Binding* d = b.line != 0 ? find(defaults, b.code) : nullptr;
      if (d != nullptr && (d->action >= ACTION_COUNT || d->buttons != ACTION_BUTTONS[d->action])) {
        table->entries[kept++] = *d;
      }
      continue;
    }
    table->entries[kept++] = b;
  }
  table->count = kept;
}

bool has_action(const BindingTable& table, int action) {
  for (int i = 0; i < table.count; ++i) {
    if (table.entries[i].action == action) return true;
  }
  return false;
}

std::string code_name(bool pad, std::int32_t code) {
  if (pad) return std::to_string(code);
  const char* name = key_name(static_cast<SDLKey>(code));
  return name != nullptr ? name : "?";
}

}  // namespace

Keymap keymap_default() { return Keymap{table_of(DEFAULT_KEYS), table_of(DEFAULT_PAD)}; }

KeyMeaning keymap_key(const Keymap& map, std::int32_t sym, std::uint32_t mod, ViewTurn turn) {
  for (const FixedKey& f : FIXED_KEYS) {
    if (f.sym != sym) continue;
    if (f.need_mod == 0 || (mod & f.need_mod) != 0) return f.meaning;
  }
  const Binding* b = find(map.keys, sym);
  if (b != nullptr) return meaning_of(*b, turn);
  for (const FixedKey& f : REPLAY_KEYS) {
    if (f.sym == sym) return f.meaning;
  }
  return KeyMeaning{0, 0, 0};
}

KeyMeaning keymap_pad_button(const Keymap& map, int button, ViewTurn turn) {
  const Binding* b = find(map.pad, button);
  return b != nullptr ? meaning_of(*b, turn) : KeyMeaning{0, 0, 0};
}

bool keymap_apply_line(Keymap* map, const char* begin, const char* end, int number, std::string* error) {
  Word words[KEYMAP_LINE_KEYS + 2];
  const int count = split(begin, end, words, KEYMAP_LINE_KEYS + 2);
  if (count < 1) {
    *error = "no binding";
    return false;
  }
  const bool pad = same_word(words[0].begin, words[0].end, "pad");
  if (!pad && !same_word(words[0].begin, words[0].end, "key")) {
    *error = "not a \"key\" or \"pad\" line";
    return false;
  }
  const char* kind = pad ? "button" : "key";
  if (count < 2) {
    *error = std::string("give an action and its ") + kind + "s";
    return false;
  }
  if (count > KEYMAP_LINE_KEYS + 2) {
    *error = "more than ";  // appended piece by piece: GCC 12's -Wrestrict misfires on "..." + temporary
    *error += std::to_string(KEYMAP_LINE_KEYS);
    *error += std::string(" ") + kind + "s";
    return false;
  }
  int action = -1;
  for (int a = 0; a < ACTION_COUNT; ++a) {
    if (same_word(words[1].begin, words[1].end, ACTION_NAMES[a])) action = a;
  }
  if (action < 0) {
    *error = "unknown action \"";
    *error += text_of(words[1]);
    *error += "\"";
    return false;
  }
  BindingTable* table = pad ? &map->pad : &map->keys;
  std::array<std::int32_t, KEYMAP_LINE_KEYS> codes{};
  int code_count = 0;
  for (int w = 2; w < count; ++w) {
    std::int32_t code = 0;
    SDLKey sym = SDLK_UNKNOWN;
    if (pad ? !button_from_word(words[w].begin, words[w].end, &code)
            : !key_from_name(words[w].begin, words[w].end, &sym)) {
      *error = std::string("unknown ") + kind + " \"" + text_of(words[w]) + "\"" +
               (pad ? std::string(" (buttons are 0 to ").append(std::to_string(KEYMAP_PAD_BUTTONS - 1)).append(")")
                    : std::string());
      return false;
    }
    if (!pad) code = sym;
    if (!pad && is_fixed_key(code)) {
      *error = "\"";
      *error += text_of(words[w]);
      *error += "\" cannot be bound: ";
      *error += code == SDLK_ESCAPE ? "Escape always quits" : "it is a view or volume key";
      return false;
    }
    const Binding* earlier = find(*table, code);
    if (earlier != nullptr && earlier->line != 0 && earlier->action != action) {
      *error = std::string(kind) + " \"" + text_of(words[w]) + "\" is already bound to " +
               ACTION_NAMES[earlier->action] + " by line " + std::to_string(earlier->line);
      return false;
    }
    if (std::find(codes.begin(), codes.begin() + code_count, code) == codes.begin() + code_count) {
      codes[code_count++] = code;
    }
  }
  const BindingTable defaults = pad ? table_of(DEFAULT_PAD) : table_of(DEFAULT_KEYS);
  remove_replaced(table, defaults, codes.data(), code_count, action);
  for (int i = 0; i < code_count; ++i) {
    table->entries[table->count++] = Binding{codes[i], action, buttons_for(defaults, codes[i], action), number};
  }
  return true;
}

std::string keymap_describe(const Keymap& map) {
  std::string text;
  for (const bool pad : {false, true}) {
    const BindingTable& table = pad ? map.pad : map.keys;
    for (int a = 0; a < ACTION_COUNT; ++a) {
      std::string line;
      for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].action == a) line.append(" ").append(code_name(pad, table.entries[i].code));
      }
      // An action the player left with nothing is shown empty, so that reading the text
      // back takes its default keys away again.
      const bool emptied = line.empty() && has_action(pad ? table_of(DEFAULT_PAD) : table_of(DEFAULT_KEYS), a);
      if (!line.empty() || emptied) text += std::string(pad ? "pad " : "key ") + ACTION_NAMES[a] + line + "\n";
    }
  }
  std::string quit = "# quit: escape";
  for (int i = 0; i < map.keys.count; ++i) {
    if (map.keys.entries[i].action == ACTION_QUIT) quit.append(" ").append(code_name(false, map.keys.entries[i].code));
  }
  return text + quit + "\n";
}

std::string keymap_unbound(const Keymap& map) {
  std::string lines;
  for (int a = 0; a < ACTION_COUNT; ++a) {
    if (has_action(map.keys, a)) continue;
    lines += std::string("no key does \"") + ACTION_NAMES[a] + "\" now: a \"key " + ACTION_NAMES[a] +
             " KEY\" line gives it one\n";
  }
  return lines;
}

const char* key_name(SDLKey sym) {
  if (sym >= WORLD_FIRST && sym <= WORLD_LAST) return WORLD_NAMES[static_cast<std::size_t>(sym - WORLD_FIRST)].data();
  for (const KeyName& k : KEY_NAMES) {
    if (k.code == sym) return k.name;
  }
  return nullptr;
}

bool key_from_name(const char* begin, const char* end, SDLKey* sym) {
  for (const KeyName& k : KEY_NAMES) {
    if (same_word(begin, end, k.name)) {
      *sym = static_cast<SDLKey>(k.code);
      return true;
    }
  }
  for (std::size_t i = 0; i < WORLD_NAMES.size(); ++i) {
    if (same_word(begin, end, WORLD_NAMES[i].data())) {
      *sym = static_cast<SDLKey>(WORLD_FIRST + static_cast<std::int32_t>(i));
      return true;
    }
  }
  return false;
}
