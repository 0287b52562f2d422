#include "server_options.h"

#include "app/user_folders.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// A whole decimal number within [min, max]; no sign, no spaces, no trailing text.
bool parse_bounded(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t* out) {
  if (text.empty() || text.size() > 19) return false;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text[0] == '-' || text[0] == '+') return false;
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

const LimitOption* find_limit(const std::string& name) {
  for (const LimitOption& option : SERVER_LIMITS) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

bool parse_admin(int argc, const char* const* argv, int i, ServerOptions* out, std::string* error) {
  const std::string what = i < argc ? argv[i] : "";
  const int rest = argc - i - 1;
  if (what == "list" && rest == 0) {
    out->command = SERVER_ADMIN_LIST;
    return true;
  }
  if ((what == "remove" && rest == 1) || (what == "rename" && rest == 2)) {
    if (!parse_bounded(argv[i + 1], 1, INT64_MAX, &out->admin_id)) {
      *error = std::string("not a run id: ") + argv[i + 1];
      return false;
    }
    out->command = what == "remove" ? SERVER_ADMIN_REMOVE : SERVER_ADMIN_RENAME;
    if (rest == 2) out->admin_name = argv[i + 2];
    return true;
  }
  *error = "admin takes: list | remove ID | rename ID NAME";
  return false;
}

// "http://HOST" or "https://HOST[:PORT]": what a browser sends as Origin, no path.
bool origin_well_formed(const std::string& origin) {
  const std::size_t rest = origin.rfind("https://", 0) == 0 ? 8 : origin.rfind("http://", 0) == 0 ? 7 : 0;
  return rest > 0 && origin.size() > rest && origin.find_first_of("/?# ", rest) == std::string::npos;
}

}  // namespace

ServerLimits server_limits_default() {
  ServerLimits limits{};
  for (const LimitOption& option : SERVER_LIMITS) limits.*option.field = option.fallback;
  return limits;
}

bool server_parse_listen(const std::string& text, std::string* host, int* port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string addr = text.substr(0, colon);
  if (addr.front() == '[') {
    if (addr.size() < 3 || addr.back() != ']') return false;
    addr = addr.substr(1, addr.size() - 2);
  } else if (addr.find(':') != std::string::npos) {
    return false;  // an IPv6 address needs its brackets, or the port is ambiguous
  }
  std::int64_t value = 0;
  if (!parse_bounded(text.substr(colon + 1), 0, 65535, &value)) return false;
  *host = addr;
  *port = static_cast<int>(value);
  return true;
}

bool server_options_parse(int argc, const char* const* argv, ServerOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out->command = SERVER_HELP;
      return true;
    }
    if (arg == "admin") return parse_admin(argc, argv, i + 1, out, error);
    if (arg == "--no-site") {
      out->no_site = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      *error = "unexpected argument: " + arg;
      return false;
    }
    std::string name = arg.substr(2);
    std::string value;
    const std::size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      *error = "--" + name + " needs a value";
      return false;
    }
    if (name == "listen") {
      if (!server_parse_listen(value, &out->host, &out->port)) {
        *error = "--listen takes ADDR:PORT, for example 127.0.0.1:8080: " + value;
        return false;
      }
    } else if (name == "db") {
      out->db = value;
    } else if (name == "site") {
      out->site = value;
    } else if (name == "data") {
      out->data_dir = value;
    } else if (name == "allow-origin") {
      out->allow_origins.push_back(value);
    } else if (name == "public-origin") {
      if (!origin_well_formed(value)) {
        *error = "--public-origin takes an origin such as https://world.example: " + value;
        return false;
      }
      out->public_origin = value;
    } else if (name == "trust-proxy") {
      NetRange range{};
      if (!net_parse_range(value, &range)) {
        *error = "--trust-proxy takes an address or ADDR/BITS, such as 10.0.0.0/8 or ::1: " + value;
        return false;
      }
      out->trusted_proxies.push_back(range);
    } else if (const LimitOption* limit = find_limit(name)) {
      if (!parse_bounded(value, limit->min, limit->max, &(out->limits.*limit->field))) {
        *error = "--" + name + " takes a whole number from " + std::to_string(limit->min) + " to " +
                 std::to_string(limit->max) + ": " + value;
        return false;
      }
    } else {
      *error = "unknown option: --" + name;
      return false;
    }
  }
  if (out->no_site && !out->site.empty()) {
    *error = "--site and --no-site contradict each other";
    return false;
  }
  return true;
}

std::string server_usage() {
  std::string text =
      "usage: zelq-block-server [--listen ADDR:PORT] [--db FILE|postgresql://...]\n"
      "                         [--site DIR | --no-site] [--data DIR]\n"
      "                         [--allow-origin ORIGIN]... [--public-origin ORIGIN]\n"
      "                         [--trust-proxy ADDR[/BITS]]... [limits...]\n"
      "       zelq-block-server [--db ...] admin list | remove ID | rename ID NAME\n"
      "\n"
      "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8080; port 0: any free\n"
      "                         port); the first line printed is \"listening on ADDR:PORT\"\n"
      "  --db FILE|URL          an SQLite file (default $XDG_DATA_HOME/zelq-block-server/world.db)\n"
      "                         or a postgresql:// connection address\n"
      "  --site DIR             also serve the built page from DIR (default: the page\n"
      "                         installed with the server, share/zelq-block-server/site,\n"
      "                         when it is there)\n"
      "  --no-site              serve no page, not even the installed one\n"
      "  --data DIR             the folder holding the data/ runs are replayed with\n"
      "                         (default: the installed game's when it is there, else\n"
      "                         the folder the server is started in)\n"
      "  --allow-origin ORIGIN  a page origin that may send runs (default: this server's own)\n"
      "  --public-origin ORIGIN this server's own origin as players see it, for example\n"
      "                         https://world.example behind a proxy (default: http(s)://Host)\n"
      "  --trust-proxy ADDR[/BITS]  a proxy in front: from these peers only, the client is\n"
      "                         the last hop of X-Forwarded-For (repeatable)\n"
      "\n"
      "limits:\n";
  char line[200];
  for (const LimitOption& option : SERVER_LIMITS) {
    std::snprintf(line, sizeof line, "  --%-23s %-10lld %s\n", option.name,
                  static_cast<long long>(option.fallback), option.help);
    text += line;
  }
  return text;
}

std::string server_default_db(const char* xdg_data_home, const char* home) {
  const std::string base = xdg_folder(xdg_data_home, home, ".local/share");
  if (base.empty()) return "";
  return base + "/zelq-block-server/world.db";
}
