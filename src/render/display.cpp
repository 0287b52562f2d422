// Placeholder until the renderer lands.
#include "render/display.h"
Display* display_create(int, int, int) { return nullptr; }
void display_destroy(Display*) {}
void display_set_caption(Display*, const char*) {}
void display_load_image(Display*, int, const char*) {}
void display_load_image_converted(Display*, int, const char*) {}
void image_load(ImageBank*, int, const char*, SDL_Surface*, int) {}
SDL_Surface* image_at(Display*, int) { return nullptr; }
Sprite* sprite_at(Display*, int) { return nullptr; }
void display_present(Display*) {}
void display_draw_sprites(Display*) {}
void sprite_draw_plain(Display*, const Sprite*) {}
Sprite* sprite_create() { return nullptr; }
void sprite_destroy(Sprite*) {}
ImageBank* image_bank_create() { return nullptr; }
void image_bank_destroy(ImageBank*) {}
