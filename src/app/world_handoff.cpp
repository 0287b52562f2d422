/*
 * Recognises the two world ranking options and replaces the running game process with the client,
 * passing argv on. world_handoff finds its own path, then tries the candidates in order. A
 * successful exec does not return, so the code after it runs only on failure.
 */
#include "app/world_handoff.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* CLIENT = "zelq-block-world";
constexpr int EXIT_NO_CLIENT = 1;

}  // namespace

bool world_handoff_wanted(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], "--send") == 0 || std::strcmp(argv[1], "--world") == 0);
}

std::vector<std::string> world_client_candidates(const std::string& self) {
  std::vector<std::string> found;
  const std::size_t slash = self.rfind('/');
  if (slash != std::string::npos) {
    const std::string folder = self.substr(0, slash + 1);
    found.push_back(folder + CLIENT);
    found.push_back(folder + "server/" + CLIENT);
  }
  found.emplace_back(CLIENT);  // no slash: execvp looks it up on the PATH
  return found;
}

int world_handoff(char** argv) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink writes no terminating zero, so the string is built from its length; on failure the
  // path is empty and only the PATH lookup remains.
  const std::string self_path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  for (const std::string& client : world_client_candidates(self_path)) {
    const bool by_name = client.find('/') == std::string::npos;
    if (!by_name && access(client.c_str(), X_OK) != 0) continue;
    argv[0] = const_cast<char*>(client.c_str());
    if (by_name) {
      execvp(client.c_str(), argv);
    } else {
      execv(client.c_str(), argv);
    }
    // A client that exists but cannot start ends the search with its own error; only a name
    // missing from the PATH falls through to the install hint.
    if (!by_name || errno != ENOENT) {
      std::fprintf(stderr, "zelq-block: cannot start %s: %s\n", client.c_str(), std::strerror(errno));
      return EXIT_NO_CLIENT;
    }
  }
  std::fprintf(stderr, "zelq-block: --send and --world need %s, installed with the world ranking's server "
                       "(the zelq-block-server package)\n", CLIENT);
  return EXIT_NO_CLIENT;
}
