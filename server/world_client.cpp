// zelq-block-world: sends a recorded run to a world ranking server, or prints its top
// 20. Nothing is sent unless the player runs this.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* PROG = "zelq-block-world";
constexpr const char* USAGE =
    "usage: zelq-block-world --send URL FILE --name NAME\n"
    "       zelq-block-world --world URL [--stages main|code:CODE]\n"
    "  --send   sends the recording FILE to the server at URL (http://HOST:PORT) and\n"
    "           prints its answer; status 0 when the run was stored, 1 otherwise\n"
    "  --world  prints the server's top 20\n";
constexpr time_t TIMEOUT_S = 30;

std::string error_of(const std::string& body) {
  try {
    const nlohmann::json j = nlohmann::json::parse(body);
    if (j.contains("claimed_score")) {
      return j.value("error", "") + " (claimed " + std::to_string(j.value("claimed_score", 0LL)) + ", replayed " +
             std::to_string(j.value("score", 0LL)) + ")";
    }
    return j.value("error", body);
  } catch (const nlohmann::json::exception&) {
    return body.substr(0, 200);
  }
}

int send(const std::string& url, const std::string& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", PROG, file.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  httplib::Client client(url);
  client.set_connection_timeout(TIMEOUT_S);
  client.set_read_timeout(TIMEOUT_S);
  const auto res = client.Post(("/api/runs?name=" + httplib::detail::encode_query_param(name)).c_str(),
                               text.str(), "text/plain");
  if (!res) {
    std::fprintf(stderr, "%s: cannot reach %s: %s\n", PROG, url.c_str(), httplib::to_string(res.error()).c_str());
    return 1;
  }
  if (res->status == 200 || res->status == 201) {
    try {
      const nlohmann::json j = nlohmann::json::parse(res->body);
      // A run sent before keeps the name it was first sent under: say whose it is.
      const std::string said = res->status == 201 ? "stored" : "already stored as " + j.value("name", std::string()) + "'s run";
      std::printf("%s: place %lld, score %lld, stage %lld (run %lld)\n", said.c_str(), j.value("rank", 0LL),
                  j.value("score", 0LL), j.value("stage", 0LL), j.value("id", 0LL));
      return 0;
    } catch (const nlohmann::json::exception&) {
    }
  }
  std::fprintf(stderr, "%s: refused (%d): %s\n", PROG, res->status, error_of(res->body).c_str());
  return 1;
}

int world(const std::string& url, const std::string& stages) {
  httplib::Client client(url);
  client.set_connection_timeout(TIMEOUT_S);
  client.set_read_timeout(TIMEOUT_S);
  const auto res =
      client.Get(("/api/ranking?limit=20&stages=" + httplib::detail::encode_query_param(stages)).c_str());
  if (!res) {
    std::fprintf(stderr, "%s: the ranking cannot be reached: %s\n", PROG, httplib::to_string(res.error()).c_str());
    return 1;
  }
  if (res->status != 200) {
    std::fprintf(stderr, "%s: %d: %s\n", PROG, res->status, error_of(res->body).c_str());
    return 1;
  }
  try {
    const nlohmann::json j = nlohmann::json::parse(res->body);
    std::printf("%4s  %-16s %10s %6s %5s %8s  %-10s %s\n", "rank", "name", "score", "draws", "stage", "ticks", "date", "id");
    for (const auto& e : j.at("ranking")) {
      std::printf("%4lld  %-16s %10lld %6lld %5lld %8lld  %-10.10s %lld\n", e.at("rank").get<long long>(),
                  e.at("name").get<std::string>().c_str(), e.at("score").get<long long>(),
                  e.at("draws").get<long long>(), e.at("stage").get<long long>(), e.at("ticks").get<long long>(),
                  e.at("date").get<std::string>().c_str(), e.at("id").get<long long>());
    }
    return 0;
  } catch (const nlohmann::json::exception&) {
    std::fprintf(stderr, "%s: the server's answer could not be read\n", PROG);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, file, name, stages = "main";
  bool sending = false, listing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has = i + 1 < argc;
    if (arg == "--send" && i + 2 < argc) {
      sending = true;
      url = argv[++i];
      file = argv[++i];
    } else if (arg == "--world" && has) {
      listing = true;
      url = argv[++i];
    } else if (arg == "--name" && has) {
      name = argv[++i];
    } else if (arg == "--stages" && has) {
      stages = argv[++i];
    } else if (arg == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "%s: unexpected argument: %s\n%s", PROG, arg.c_str(), USAGE);
      return 2;
    }
  }
  if (sending == listing || (sending && name.empty())) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  return sending ? send(url, file, name) : world(url, stages);
}
