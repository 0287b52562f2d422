// Where every test runs, set before any test starts and inherited by every program a test
// starts: SDL's dummy drivers, so that the tests are headless wherever they are run from;
// and HOME and the XDG folders in a fresh folder of this run's own, removed at its end, so
// that the tests never read or write the player's own files. A test that wants other
// drivers or folders still sets its own for itself or its child.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestEnvironment {
 public:
  TestEnvironment() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelq-home-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    owner_ = getpid();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", path_.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = path_ + "/" + name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
  }
  ~TestEnvironment() {
    // A forked child that exits normally runs this too: only the run that made it removes it.
    if (getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

 private:
  std::string path_;
  pid_t owner_ = 0;
};

const TestEnvironment test_environment;

}  // namespace
