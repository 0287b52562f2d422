// Fingers and a page's mouse on the stage editor, to the mouse's clicks and moves: a tap
// places, a drag paints from where it began, a long press clears, a mouse's buttons act
// at once, one pointer edits at a time.
#include "input/edit_touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The phone the page is tested on: scale 4 in device pixels; 10 CSS pixels are 30.
const View PHONE = view_placed(VIEW_UPRIGHT, 4, 51, 300);
constexpr std::int32_t SLOP = 30;  // device px, 7.5 frame px at scale 4
constexpr std::int32_t FINGER = 7;
constexpr std::int32_t OTHER = 8;
// play() also knows a mouse by this id, because a mouse's moves and lifts carry no button in a
// Step. A finger's step must not use it.
constexpr std::int32_t MOUSE = 1;

// What happens, in frame pixels: a pointer event, or a tick taking the presses.
enum Op { DOWN, MOVE, UP, CANCEL, LEAVE, TICK };
// The defaults make a short step such as {UP, 200, 100, 120} a finger's, with no button.
struct Step {
  Op op;
  std::int32_t fx, fy;  // where, frame px (unused by a tick)
  std::uint32_t ms;     // when; a tick's clock
  std::int32_t id = FINGER;
  int button = -1;      // the page's mouse button of a down; a mouse when >= 0
};

struct Want {
  EditPressKind kind;
  EditButton button;
  std::int32_t x, y;
};

// Only for failure messages; kind and button appear as their enum numbers.
std::string show(const std::vector<EditPress>& got) {
  std::string s;
  for (const EditPress& p : got) {
    // Appended piece by piece: GCC 12's -Wrestrict misfires on "..." + a temporary at -O3.
    s += '{';
    s += std::to_string(p.kind);
    s += ',';
    s += std::to_string(p.button);
    s += ',';
    s += std::to_string(p.x);
    s += ',';
    s += std::to_string(p.y);
    s += "} ";
  }
  return s;
}

// Runs the steps on a fresh editor pointer and gathers what each TICK takes, in order, so a Want
// list covers the whole sequence whichever tick handed a press over.
std::vector<EditPress> play(const std::vector<Step>& steps) {
  EditTouch edit = edit_touch_start();
  edit_touch_set_layout(&edit, PHONE, SLOP);
  std::vector<EditPress> got;
  std::uint32_t last = 0;
  auto take = [&](std::uint32_t now) {
    EditPress out[EDIT_PRESSES_MAX];
    const int n = edit_touch_take(&edit, now, out, EDIT_PRESSES_MAX);
    got.insert(got.end(), out, out + n);
  };
  for (const Step& s : steps) {
    last = s.ms;
    if (s.op == TICK) {
      take(s.ms);
      continue;
    }
    // Events go in as device pixels while the wanted presses are in frame pixels, so each case
    // also checks the way back through the layout.
    const ViewPoint device = view_frame_to_window(PHONE, ViewPoint{s.fx, s.fy});
    const TouchEventKind kind = s.op == DOWN ? TOUCH_DOWN
                                : s.op == MOVE ? TOUCH_MOVE
                                : s.op == UP ? TOUCH_UP
                                : s.op == CANCEL ? TOUCH_CANCEL
                                                 : TOUCH_LEAVE;
    const TouchKind who = s.button >= 0 || s.id == MOUSE ? TOUCH_MOUSE : TOUCH_FINGER;
    edit_touch_event(&edit, TouchEvent{kind, who, s.id, device.x, device.y, s.ms}, s.button);
  }
  // Takes what came after the last tick. It uses the last step's own time, so the clock does not
  // run on and no long press can arise that the steps did not reach.
  take(last);
  return got;
}

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<Want> want;
};

TEST(EditTouchRule, PointerEventsToClicksAndMoves) {
  // WRAP + 499 comes out as 203 and WRAP + 500 as 204, both smaller than the time of the down.
  // Only the unsigned difference, 204 - WRAP = 500, still tells how long the finger was held.
  const std::uint32_t WRAP = 4294967000u;  // 296 ms before the clock wraps
  // A finger's down gives nothing by itself, since it may yet become a place or a clear. A lift, a
  // move beyond the slop or a tick at 500 ms decides it, and the press then reported is at the
  // spot where the finger went down. A mouse's button decides at once, so its move of 2 frame
  // pixels (8 device pixels) already paints, while a finger's 5 by 3 (20 by 12) does not. Moves
  // carry no button; the let-go repeats the button of its down.
  const Case cases[] = {
      {"a tap places where it went down",
       {{DOWN, 200, 100, 0}, {UP, 200, 100, 120}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100}, {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 200, 100}}},
      {"a finger that moved less than the slop still taps where it went down",
       {{DOWN, 200, 100, 0}, {MOVE, 205, 103, 40}, {UP, 205, 103, 90}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100}, {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 200, 100}}},
      {"a drag paints from where it went down through every move",
       {{DOWN, 200, 100, 0}, {MOVE, 220, 100, 40}, {TICK, 0, 0, 50}, {MOVE, 240, 130, 60}, {UP, 250, 130, 80}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 220, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 240, 130},
        {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 250, 130}}},
      {"held still past the long press, a tick clears; then it clears as it moves",
       {{DOWN, 200, 100, 1000}, {TICK, 0, 0, 1499}, {TICK, 0, 0, 1500}, {MOVE, 230, 100, 1600}, {UP, 230, 100, 1700}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_CLEAR, 200, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 230, 100},
        {EDIT_PRESS_UP, EDIT_BUTTON_CLEAR, 230, 100}}},
      {"a long press no tick saw is told by the lift's time",
       {{DOWN, 200, 100, 0}, {UP, 200, 100, 500}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_CLEAR, 200, 100}, {EDIT_PRESS_UP, EDIT_BUTTON_CLEAR, 200, 100}}},
      {"or by the first move's",
       {{DOWN, 200, 100, 0}, {MOVE, 230, 100, 700}, {UP, 230, 100, 800}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_CLEAR, 200, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 230, 100},
        {EDIT_PRESS_UP, EDIT_BUTTON_CLEAR, 230, 100}}},
      {"a long press across the clock's wrap",
       {{DOWN, 200, 100, WRAP}, {TICK, 0, 0, WRAP + 499}, {TICK, 0, 0, WRAP + 500}, {UP, 200, 100, WRAP + 600}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_CLEAR, 200, 100}, {EDIT_PRESS_UP, EDIT_BUTTON_CLEAR, 200, 100}}},
      {"a second finger is ignored while the first edits",
       {{DOWN, 200, 100, 0}, {DOWN, 300, 50, 10, OTHER}, {MOVE, 320, 50, 20, OTHER}, {UP, 320, 50, 30, OTHER},
        {UP, 200, 100, 60}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100}, {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 200, 100}}},
      {"a finger the browser takes over before it did anything does nothing",
       {{DOWN, 200, 100, 0}, {CANCEL, 200, 100, 50}, {TICK, 0, 0, 900}}, {}},
      {"a drag the browser takes over lets go where it was",
       {{DOWN, 200, 100, 0}, {MOVE, 230, 100, 40}, {CANCEL, 230, 100, 50}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 230, 100},
        {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 230, 100}}},
      {"the mouse's main button places at once and paints as it moves",
       {{DOWN, 200, 100, 0, MOUSE, PAGE_MOUSE_MAIN}, {MOVE, 202, 100, 10, MOUSE}, {UP, 202, 100, 20, MOUSE}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 202, 100},
        {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 202, 100}}},
      {"the secondary button clears; the middle one does nothing; a hover does nothing",
       {{MOVE, 100, 100, 0, MOUSE}, {DOWN, 200, 100, 5, MOUSE, 1}, {UP, 200, 100, 8, MOUSE},
        {DOWN, 200, 100, 10, MOUSE, PAGE_MOUSE_SECONDARY}, {UP, 200, 100, 20, MOUSE}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_CLEAR, 200, 100}, {EDIT_PRESS_UP, EDIT_BUTTON_CLEAR, 200, 100}}},
      {"a mouse let go outside the page lets go at its next press; leaving changes nothing",
       {{DOWN, 200, 100, 0, MOUSE, PAGE_MOUSE_MAIN}, {MOVE, 210, 100, 10, MOUSE}, {LEAVE, 210, 100, 20, MOUSE},
        {DOWN, 100, 50, 30, MOUSE, PAGE_MOUSE_SECONDARY}, {UP, 100, 50, 40, MOUSE}},
       {{EDIT_PRESS_DOWN, EDIT_BUTTON_PLACE, 200, 100},
        {EDIT_PRESS_MOVE, EDIT_BUTTON_NONE, 210, 100},
        {EDIT_PRESS_UP, EDIT_BUTTON_PLACE, 210, 100},
        {EDIT_PRESS_DOWN, EDIT_BUTTON_CLEAR, 100, 50},
        {EDIT_PRESS_UP, EDIT_BUTTON_CLEAR, 100, 50}}},
  };
  for (const Case& c : cases) {
    const std::vector<EditPress> got = play(c.steps);
    // The sizes are compared first, and the loop stops at the first difference, so c.want is never
    // read past its end.
    bool same = got.size() == c.want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
      same = got[i].kind == c.want[i].kind && got[i].button == c.want[i].button && got[i].x == c.want[i].x &&
             got[i].y == c.want[i].y;
    }
    EXPECT_TRUE(same) << c.what << ": got " << show(got);
  }
}

// Many moves between two ticks never crowd out the let-go, and the last move is kept.
TEST(EditTouchRule, AFloodOfMovesKeepsTheLetGo) {
  std::vector<Step> steps{{DOWN, 50, 10, 0, MOUSE, PAGE_MOUSE_MAIN}};
  // No tick falls between these moves, so three times as many as one take can return wait
  // together. Moves in between may be lost, but not the down, the last position or the let-go.
  for (int i = 1; i <= 3 * EDIT_PRESSES_MAX; ++i) steps.push_back({MOVE, 50 + i, 10, 0, MOUSE});
  steps.push_back({UP, 50 + 3 * EDIT_PRESSES_MAX, 10, 0, MOUSE});
  const std::vector<EditPress> got = play(steps);
  // The checks below read the front and the last but one, which needs a down, a move and a let-go
  // to be there.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front().kind, EDIT_PRESS_DOWN);
  EXPECT_EQ(got.back().kind, EDIT_PRESS_UP);
  EXPECT_EQ(got[got.size() - 2].kind, EDIT_PRESS_MOVE);
  EXPECT_EQ(got[got.size() - 2].x, 50 + 3 * EDIT_PRESSES_MAX);
}

// Presses not yet taken when a pause or the F5 run comes are dropped with the pointer:
// nothing touched before acts after it.
TEST(EditTouchRule, ReleaseDropsThePressesNotYetTaken) {
  // The two reach the release by different ways: the mouse's press is decided at its down, the
  // finger's only at its lift, as a tap.
  for (const bool finger : {false, true}) {
    SCOPED_TRACE(finger ? "finger" : "mouse");
    EditTouch edit = edit_touch_start();
    edit_touch_set_layout(&edit, PHONE, SLOP);
    const ViewPoint at = view_frame_to_window(PHONE, ViewPoint{50, 10});
    const TouchKind who = finger ? TOUCH_FINGER : TOUCH_MOUSE;
    // Sent directly rather than through play(), which takes the presses at its end and would leave
    // nothing for the release to drop. The mouse uses the id FINGER here; its kind is what makes
    // it a mouse.
    edit_touch_event(&edit, TouchEvent{TOUCH_DOWN, who, FINGER, at.x, at.y, 0}, finger ? -1 : PAGE_MOUSE_MAIN);
    edit_touch_event(&edit, TouchEvent{TOUCH_UP, who, FINGER, at.x, at.y, 10}, -1);
    edit_touch_release(&edit);
    // Zeroed because the failure message below shows out[0] even when the take wrote nothing.
    EditPress out[EDIT_PRESSES_MAX]{};
    EXPECT_EQ(edit_touch_take(&edit, 20, out, EDIT_PRESSES_MAX), 0) << show(std::vector<EditPress>(out, out + 1));
    // At 2000 the 500 ms of a long press are long over, so a finger still counted as down since 0
    // would turn up here as a clear.
    EXPECT_EQ(edit_touch_take(&edit, 2000, out, EDIT_PRESSES_MAX), 0) << "a long press after the release";
  }
}

}  // namespace
