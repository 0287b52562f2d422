/*
 * Works out the player's folders from environment values handed in as strings, and makes a folder
 * path on disk. xdg_folder holds the fallback from the XDG value to home, user_data_folder builds
 * on it, and user_folders_text joins that result with settings_path. An empty string stands for no
 * folder throughout.
 */
#include "app/user_folders.h"

#include "app/settings.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string xdg_folder(const char* value, const char* home, const char* home_default) {
  std::string base;
  if (is_absolute(value)) {
    base = value;
  } else if (is_absolute(home)) {
    // A home of "/" is stripped to nothing here, so the join gives "/.local/share" with one
    // leading slash.
    std::string folder = home;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    base = folder + "/" + home_default;
  } else {
    return "";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string user_data_folder(const char* xdg_data_home, const char* home) {
  const std::string base = xdg_folder(xdg_data_home, home, ".local/share");
  return base.empty() ? base : base + "/zelq-block";
}

bool user_folders_text(const char* xdg_data_home, const char* xdg_config_home, const char* home,
                       std::string* text, std::string* error) {
  const std::string data = user_data_folder(xdg_data_home, home);
  const std::string settings = settings_path(xdg_config_home, home);
  if (data.empty() || settings.empty()) {
    *error = "HOME is not an absolute path, so there is no folder for the game's files";
    return false;
  }
  if ((data + settings).find('\n') != std::string::npos) {
    *error = "a folder for the game's files has a line break in its name: " + data;
    return false;
  }
  *text = "data=" + data + "\nsettings=" + settings + "\n";
  return true;
}

bool make_user_folders(const std::string& folder) {
  // Starts at 1 so that a leading slash gives no empty part: "/a/b" makes "/a", then "/a/b".
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}
