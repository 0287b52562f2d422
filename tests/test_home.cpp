// The tests never read or write the player's own files: before any test starts, HOME and
// the XDG folders point into a fresh folder of this run's own, which the run removes at
// its end. Every program a test starts inherits them. A test that wants other folders
// still sets its own for itself or its child.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class OwnHome {
 public:
  OwnHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelq-home-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    owner_ = getpid();
    setenv("HOME", path_.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = path_ + "/" + name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
  }
  ~OwnHome() {
    // A forked child that exits normally runs this too: only the run that made it removes it.
    if (getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;

 private:
  std::string path_;
  pid_t owner_ = 0;
};

const OwnHome own_home;

}  // namespace
