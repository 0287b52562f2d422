// The generators of the game's content. Each writes its files under root (the
// repository root when run as documented) and returns false when a file cannot
// be written.
#pragma once

#include <string>

bool write_sheet(const std::string& root);       // data/parts00.png
bool write_editor_font(const std::string& root); // data/editor00.png
bool write_pictures(const std::string& root);    // title, ending, stage pictures, stagepic.dat
bool write_layouts(const std::string& root);     // data/block_01.dat .. block_10.dat, hiscore.dat
bool write_effects(const std::string& root);     // data/se01.wav .. se06.wav
bool write_music(const std::string& root);       // data/bgm01.ogg .. bgm11.ogg
bool write_sound_list(const std::string& root);  // data/sounddat.lst
bool write_icons(const std::string& root);       // packaging/icons/zelq-block-SIZE.png, web/icon-*.png

// Writes text files byte for byte (no line-end translation); false on any failure.
bool write_text(const std::string& path, const std::string& text);
