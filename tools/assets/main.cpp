// zelq-assets: writes every content file of the game.
//   zelq-assets [ROOT] [--only images|layouts|sounds]
// ROOT (default ".") is the game's working directory: files go to ROOT/data/ and
// ROOT/ending01.png, the desktop icons to ROOT/packaging/icons/, the page's icons to ROOT/web/. Output is byte-for-byte the same on every run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "assets.h"

namespace {

struct Step {
  const char* group;
  const char* what;
  bool (*run)(const std::string&);
};

constexpr Step STEPS[] = {
    {"images", "sprite sheet", write_sheet},    {"images", "editor letters", write_editor_font},
    {"images", "pictures", write_pictures},
    {"images", "icons", write_icons},
    {"layouts", "layouts", write_layouts},      {"sounds", "effects", write_effects},
    {"sounds", "music", write_music},           {"sounds", "sound list", write_sound_list},
};

}  // namespace

int main(int argc, char** argv) {
  std::string root = ".";
  const char* only = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: zelq-assets [ROOT] [--only images|layouts|sounds]\n");
      return 2;
    } else {
      root = argv[i];
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(root + "/data", ec);
  for (const Step& step : STEPS) {
    if (only != nullptr && std::strcmp(only, step.group) != 0) continue;
    std::printf("writing %s\n", step.what);
    std::fflush(stdout);
    if (!step.run(root)) {
      std::fprintf(stderr, "zelq-assets: could not write the %s under %s\n", step.what, root.c_str());
      return 1;
    }
  }
  return 0;
}
