// zelq-block-world: sends a recorded run to a world ranking server, or prints its top
// 20. Nothing is sent unless the player runs this. Whatever the server says is a
// stranger's text: it is bounded in size and time, and printed without its control
// characters.
#include "platform/regular_file.h"
#include "server_options.h"
#include "utf8_text.h"
#include "world_url.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr const char* PROG = "zelq-block-world";
constexpr const char* USAGE =
    "usage: zelq-block-world --send URL FILE --name NAME [--timeout SECONDS]\n"
    "       zelq-block-world --world URL [--stages main|code:CODE] [--timeout SECONDS]\n"
    "  --send     sends the recording FILE to the server at URL (http://HOST:PORT) and\n"
    "             prints its answer; status 0 when the run was stored, 1 otherwise\n"
    "  --world    prints the server's top 20\n"
    "  --timeout  the longest the whole exchange may take, 1 to 600 s (30 by default)\n"
    "  status 2: a bad command line or URL\n";
constexpr int DEFAULT_TIMEOUT_S = 30;
constexpr int MAX_TIMEOUT_S = 600;
// A run, a ranking of 20 or an error fits many times over; a longer answer is no server's.
constexpr std::size_t ANSWER_MAX_BYTES = std::size_t{1} << 20;
// No server takes a longer recording, whatever its --max-body-bytes.
constexpr LimitOption BODY_LIMIT = SERVER_LIMITS[0];
static_assert(BODY_LIMIT.field == &ServerLimits::max_body_bytes, "the first limit is the body's");
constexpr std::size_t RUN_MAX_BYTES = static_cast<std::size_t>(BODY_LIMIT.max);

std::string shown(const std::string& text) { return utf8_terminal_text(text); }

std::string error_of(const std::string& body) {
  try {
    const nlohmann::json j = nlohmann::json::parse(body);
    if (j.contains("claimed_score")) {
      return j.value("error", "") + " (claimed " + std::to_string(j.value("claimed_score", 0LL)) + ", replayed " +
             std::to_string(j.value("score", 0LL)) + ")";
    }
    return j.value("error", body.substr(0, 200));
  } catch (const nlohmann::json::exception&) {
    return body.substr(0, 200);
  }
}

// One exchange with the server, whole within `seconds`: httplib's own timeouts count
// each read and write apart, so a server trickling a byte at a time would hold the
// client for ever. The answer's body is kept up to ANSWER_MAX_BYTES.
struct Exchange {
  int status = 0;  // 0: no answer, error says why
  httplib::Error error = httplib::Error::Success;
  std::string body;
  bool too_long = false;
  bool expired = false;
};

Exchange exchange(const WorldUrl& url, int seconds, httplib::Request request) {
  httplib::Client client(url.origin);
  client.set_connection_timeout(seconds);
  client.set_read_timeout(seconds);
  client.set_write_timeout(seconds);
  Exchange out;
  request.path = url.base + request.path;
  request.content_receiver = [&out](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
    out.too_long = out.body.size() + n > ANSWER_MAX_BYTES;
    if (!out.too_long) out.body.append(data, n);
    return !out.too_long;
  };
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) return;
    out.expired = true;
    // stop() cuts a request whose socket is open; one still connecting ends by its own
    // timeout, so it is asked again until the request returns.
    while (!done) {
      client.stop();
      changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; });
    }
  });
  const httplib::Result result = client.send(request);
  out.error = result.error();
  if (result) out.status = result->status;
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_all();
  watch.join();
  return out;
}

// Says why an exchange brought no answer. Returns 1, the client's status for it.
int unanswered(const Exchange& ex, const std::string& url, int seconds) {
  if (ex.expired) {
    std::fprintf(stderr, "%s: %s did not answer within %d s\n", PROG, shown(url).c_str(), seconds);
  } else if (ex.too_long) {
    std::fprintf(stderr, "%s: %s answered more than %zu bytes\n", PROG, shown(url).c_str(), ANSWER_MAX_BYTES);
  } else {
    std::fprintf(stderr, "%s: %s cannot be reached: %s\n", PROG, shown(url).c_str(),
                 httplib::to_string(ex.error).c_str());
  }
  return 1;
}

// The run file, read as the game reads a file the player names: a regular file only
// (a pipe would never end, nor would a device), and no longer than any server takes.
bool read_run(const std::string& path, std::string* text, std::string* why) {
  ReadOpen status = READ_OPEN_DONE;
  std::FILE* file = regular_file_open(path, &status);
  if (file == nullptr) {
    *why = regular_file_why(status);
    return false;
  }
  text->clear();
  char chunk[65536];
  std::size_t n = 0;
  // One byte past the limit shows a longer file, however it grows while it is read.
  while (text->size() <= RUN_MAX_BYTES && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *why = "a read failed";
    return false;
  }
  if (text->size() > RUN_MAX_BYTES) {
    *why = "longer than " + std::to_string(RUN_MAX_BYTES) + " bytes, more than any server takes";
    return false;
  }
  return true;
}

int send(const std::string& url_text, const WorldUrl& url, const std::string& file, const std::string& name,
         int seconds) {
  std::string text, why;
  if (!read_run(file, &text, &why)) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", PROG, shown(file).c_str(), why.c_str());
    return 1;
  }
  httplib::Request request;
  request.method = "POST";
  request.path = "/api/runs?name=" + httplib::detail::encode_query_param(name);
  request.body = std::move(text);
  request.set_header("Content-Type", "text/plain");
  const Exchange ex = exchange(url, seconds, std::move(request));
  if (ex.status == 0) return unanswered(ex, url_text, seconds);
  const int status = ex.status;
  if (status == 200 || status == 201) {
    try {
      const nlohmann::json j = nlohmann::json::parse(ex.body);
      // A run sent before keeps the name it was first sent under: say whose it is.
      const std::string said = status == 201 ? "stored" : "already stored as " + shown(j.value("name", std::string())) + "'s run";
      std::printf("%s: place %lld, score %lld, stage %lld (run %lld)\n", said.c_str(), j.value("rank", 0LL),
                  j.value("score", 0LL), j.value("stage", 0LL), j.value("id", 0LL));
      return 0;
    } catch (const nlohmann::json::exception&) {
    }
  }
  std::fprintf(stderr, "%s: refused (%d): %s\n", PROG, status, shown(error_of(ex.body)).c_str());
  return 1;
}

int world(const std::string& url_text, const WorldUrl& url, const std::string& stages, int seconds) {
  httplib::Request request;
  request.method = "GET";
  request.path = "/api/ranking?limit=20&stages=" + httplib::detail::encode_query_param(stages);
  const Exchange ex = exchange(url, seconds, std::move(request));
  if (ex.status == 0) return unanswered(ex, url_text, seconds);
  if (ex.status != 200) {
    std::fprintf(stderr, "%s: %d: %s\n", PROG, ex.status, shown(error_of(ex.body)).c_str());
    return 1;
  }
  try {
    const nlohmann::json j = nlohmann::json::parse(ex.body);
    std::printf("%4s  %-16s %10s %6s %5s %8s  %-10s %s\n", "rank", "name", "score", "draws", "stage", "ticks", "date", "id");
    for (const auto& e : j.at("ranking")) {
      std::printf("%4lld  %-16s %10lld %6lld %5lld %8lld  %-10.10s %lld\n", e.at("rank").get<long long>(),
                  shown(e.at("name").get<std::string>()).c_str(), e.at("score").get<long long>(),
                  e.at("draws").get<long long>(), e.at("stage").get<long long>(), e.at("ticks").get<long long>(),
                  shown(e.at("date").get<std::string>()).c_str(), e.at("id").get<long long>());
    }
    return 0;
  } catch (const nlohmann::json::exception&) {
    std::fprintf(stderr, "%s: the server's answer could not be read\n", PROG);
    return 1;
  }
}

bool parse_seconds(const std::string& text, int* seconds) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *seconds);
  return ec == std::errc() && ptr == end && *seconds >= 1 && *seconds <= MAX_TIMEOUT_S;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url_text, file, name, stages = "main";
  bool sending = false, listing = false;
  int seconds = DEFAULT_TIMEOUT_S;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has = i + 1 < argc;
    if (arg == "--send" && i + 2 < argc) {
      sending = true;
      url_text = argv[++i];
      file = argv[++i];
    } else if (arg == "--world" && has) {
      listing = true;
      url_text = argv[++i];
    } else if (arg == "--name" && has) {
      name = argv[++i];
    } else if (arg == "--stages" && has) {
      stages = argv[++i];
    } else if (arg == "--timeout" && has) {
      if (!parse_seconds(argv[++i], &seconds)) {
        std::fprintf(stderr, "%s: --timeout takes 1 to %d seconds\n", PROG, MAX_TIMEOUT_S);
        return 2;
      }
    } else if (arg == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "%s: unexpected argument: %s\n%s", PROG, shown(arg).c_str(), USAGE);
      return 2;
    }
  }
  if (sending == listing || (sending && name.empty())) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  WorldUrl url;
  std::string error;
  if (!world_url_parse(url_text, &url, &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", PROG, error.c_str(), shown(url_text).c_str());
    return 2;
  }
  return sending ? send(url_text, url, file, name, seconds) : world(url_text, url, stages, seconds);
}
