// What the screen holds: the drawing inputs of every sprite slot as the last drawn frame
// had them, so display_draw_frame can tell a frame that would come out the same.
#pragma once

#include <array>
#include <cstdint>

#include "render/display.h"

// Everything the draw pass reads from one slot; all zero for a slot it does not draw.
struct SlotKey {
  const SDL_Surface* image;
  // The picture's blending state goes into the blit: per-surface alpha as the library
  // uses it (the plain path's switching may leave an opaque picture with the flag on but
  // no effect) and the colour key.
  bool image_blends;
  bool image_keyed;
  std::uint32_t image_key;
  std::uint32_t image_alpha;
  std::int32_t x, y, w, h, src_x, src_y;
  std::uint32_t scale_x, scale_y, angle;  // bit patterns: -0.0 and 0.0 count as different
  std::uint32_t alpha;
  bool operator==(const SlotKey&) const = default;
};

struct FrameRecord {
  std::array<SlotKey, MAX_SPRITES> slots;
  std::uint32_t generation;  // of the image bank when the frame was drawn
  bool drawn;                // a frame has been drawn and shown
  bool repaint;              // draw the next frame whatever it holds
  // The part of the screen where the frame frame_record_update last found changed can
  // differ from the one before it: the whole screen after a repaint, a new picture or a
  // scaled or turned sprite, else the bounds of the slots that changed, as they were and
  // as they are. Empty (w or h 0) when nothing changed.
  SDL_Rect changed;
};

FrameRecord* frame_record_create();              // none when memory runs out
void frame_record_destroy(FrameRecord* record);  // accepts none

// The key of one slot as the draw pass would see it now.
SlotKey slot_key(const Sprite& sprite);

// Brings the record up to the display's sprite table and image bank. Returns true when
// the frame they describe differs from the recorded one, or a repaint was asked for.
bool frame_record_update(FrameRecord* record, const Display& display);

// The screen rectangle that the first sprite the draw pass draws fills with its own
// pixels, whatever the screen held: a plain-path sprite whose blit is a copy (a picture
// converted at load, drawn at alpha 255). Returns false when there is none.
bool frame_opaque_cover(const Display& display, SDL_Rect* cover);
