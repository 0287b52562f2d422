// Picture decoding for the image bank, as IMG_Load does it but safe on broken files.
#pragma once

#include <SDL.h>

// Decodes the picture in source and closes source. type is the file name's extension
// (or none): IMG_Load passes it so the loaders of formats without a signature (TGA) can
// be picked. Two kinds of picture are refused, because SDL 1.2 reads through a null
// pointer on them: XPM (its loader fails so on some malformed files, and the game ships
// none), and a picture of 8 bits or fewer per pixel without a palette (a broken BMP
// header gives one; the library's blits and conversions cannot handle it). A picture of
// 0 bytes per pixel (another broken BMP header) is refused too, and so is a PNG with a
// chunk whose length runs past the end of the file (libpng would read on for minutes
// past the end; checked by walking the chunks before decoding). Returns none when the
// picture cannot be decoded or is refused.
SDL_Surface* image_decode(SDL_RWops* source, const char* type);

// The file at path through image_decode, with the extension as the type, like IMG_Load.
SDL_Surface* image_decode_file(const char* path);
