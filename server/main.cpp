// zelq-block-server: the world ranking. Serves runs over HTTP, or with `admin` lists,
// removes and renames stored runs on the server's own machine.
#include "run_request.h"
#include "server_http.h"
#include "server_options.h"
#include "store.h"
#include "verify_child.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr const char* PROG = "zelq-block-server";

bool is_folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path relative to the folder this program is in, so an install under any prefix finds
// what it installed beside it; "" when the program's own path cannot be read.
std::string beside_program(const char* rel) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  const std::string program(self, static_cast<std::size_t>(n));
  return program.substr(0, program.rfind('/') + 1) + rel;
}

// The folder holding the game's data/ that runs are replayed with: --data, else the
// installed game's, else the working folder (a server started in the source tree).
std::string data_folder(const ServerOptions& options) {
  if (!options.data_dir.empty()) return options.data_dir;
  const std::string installed = beside_program(ZELQ_SERVER_DATA_REL);
  if (!installed.empty() && is_folder(installed + "/data")) return installed;
  return ".";
}

// The page served: --site, else the one installed with the server where its package
// carries one (a server built without the page has none and serves the API alone).
std::string site_folder(const ServerOptions& options) {
  if (options.no_site || !options.site.empty()) return options.site;
  const std::string installed = beside_program(ZELQ_SERVER_SITE_REL);
  return !installed.empty() && is_file(installed + "/index.html") ? installed : "";
}

int admin(const ServerOptions& options, Store* store) {
  StoreStatus st = STORE_OK;
  if (options.command == SERVER_ADMIN_LIST) {
    std::vector<StoreEntry> runs;
    st = store->list(&runs);
    if (st == STORE_OK) {
      std::printf("%-8s %-16s %10s %6s %5s %8s  %-20s %s\n", "id", "name", "score", "draws", "stage", "ticks", "date",
                  "stages");
      for (const StoreEntry& e : runs) {
        char date[32];
        const std::time_t t = static_cast<std::time_t>(e.created);
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
        std::printf("%-8lld %-16s %10lld %6lld %5lld %8lld  %-20s %s\n", static_cast<long long>(e.id),
                    e.name.c_str(), static_cast<long long>(e.score), static_cast<long long>(e.draws),
                    static_cast<long long>(e.stage), static_cast<long long>(e.ticks), date, e.stages.c_str());
      }
    }
  } else if (options.command == SERVER_ADMIN_REMOVE) {
    st = store->remove(options.admin_id);
    if (st == STORE_OK) std::printf("removed run %lld\n", static_cast<long long>(options.admin_id));
  } else {
    std::string name, error;
    if (!run_name_check(options.admin_name, &name, &error)) {
      std::fprintf(stderr, "%s: %s\n", PROG, error.c_str());
      return 2;
    }
    st = store->rename(options.admin_id, name);
    if (st == STORE_OK) std::printf("run %lld is now %s\n", static_cast<long long>(options.admin_id), name.c_str());
  }
  if (st == STORE_NOT_FOUND) {
    std::fprintf(stderr, "%s: no run %lld\n", PROG, static_cast<long long>(options.admin_id));
    return 1;
  }
  if (st != STORE_OK) {
    std::fprintf(stderr, "%s: %s\n", PROG, store->last_error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (verify_child_requested(argc, argv)) return verify_child_main(argc, argv);
  ServerOptions options;
  std::string error;
  if (!server_options_parse(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\n%s", PROG, error.c_str(), server_usage().c_str());
    return 2;
  }
  if (options.command == SERVER_HELP) {
    std::fputs(server_usage().c_str(), stdout);
    return 0;
  }
  const std::string db = options.db.empty() ? server_default_db(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                            : options.db;
  // An admin command works on runs already kept: a path mistyped, or a --db left out,
  // must not leave a new, empty database that lists nothing. PostgreSQL never makes one.
  if (options.command != SERVER_SERVE && !store_is_postgres(db) && !is_file(db)) {
    std::fprintf(stderr, "%s: no database at %s: give the server's --db\n", PROG, db.c_str());
    return 2;
  }
  Store* store = store_open(db, &error);
  if (store == nullptr) {
    std::fprintf(stderr, "%s: %s\n", PROG, error.c_str());
    return 1;
  }
  int status = 0;
  if (options.command == SERVER_SERVE) {
    const std::string data = data_folder(options);
    if (!is_folder(data + "/data")) {
      std::fprintf(stderr, "%s: no game data in %s/data: give --data DIR\n", PROG, data.c_str());
      status = 2;
    } else {
      ServerOptions serving = options;
      serving.site = site_folder(options);
      status = server_serve(serving, store, data);
    }
  } else {
    status = admin(options, store);
  }
  store_close(store);
  return status;
}
