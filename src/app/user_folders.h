// Where the player's own files live, by the XDG base directory rules: one rule for the
// game's settings and for the launcher's folder (which asks the game, --print-paths).
// Pure functions of the environment's values, and the one way their folders are made.
#pragma once

#include <string>

// The base folder an XDG variable stands for: value when it is an absolute path, else
// home + "/" + home_default when home is absolute, else "" (there is none). Trailing
// slashes are dropped. Either value may be none.
std::string xdg_folder(const char* value, const char* home, const char* home_default);

// The folder the launcher runs the game in: XDG_DATA_HOME/zelq-block, by default
// ~/.local/share/zelq-block; "" when there is none.
std::string user_data_folder(const char* xdg_data_home, const char* home);

// The text of --print-paths: "data=FOLDER" and "settings=FILE" lines, the launcher's
// input. Returns false, with a one-line reason in error, when either is missing (no
// absolute HOME nor XDG variable) or holds a line break the launcher could not read.
[[nodiscard]] bool user_folders_text(const char* xdg_data_home, const char* xdg_config_home,
                                     const char* home, std::string* text, std::string* error);

// mkdir -p; every folder made here is private to the player (0700), existing ones are
// left as they are. Returns false with errno set.
[[nodiscard]] bool make_user_folders(const std::string& folder);
