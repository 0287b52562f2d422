#include "site_files.h"

#include <httplib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger than any file the site has by far; a bigger one is not served.
constexpr std::int64_t SITE_FILE_MAX = std::int64_t{256} << 20;
// One read of a file being sent.
constexpr std::size_t SITE_CHUNK = std::size_t{64} << 10;
constexpr std::size_t SITE_HASH_DIGITS = 8;

bool name_byte_allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '/';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True when `text` is `lower` (all lowercase) in any case.
bool equals_in_any_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// True when a q parameter's value is zero ("0", "0.", "0.000"): the coding is refused.
// Anything else, a malformed value too, takes it.
bool q_is_zero(std::string_view value) {
  value = trimmed(value);
  if (value.empty() || value[0] != '0') return false;
  value.remove_prefix(1);
  if (value.empty()) return true;
  if (value[0] != '.') return false;
  for (char c : value.substr(1)) {
    if (c != '0') return false;
  }
  return true;
}

std::string_view extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : last.substr(dot + 1);
}

// An open regular file of the site, and its status.
struct OpenFile {
  int fd = -1;
  struct stat st {};
};

// Opens root/name when its real path stays inside the real root and it is a regular file
// no larger than SITE_FILE_MAX; fd -1 otherwise. A symbolic link inside the site to a
// file inside it is followed; one that leads out is not.
OpenFile open_site_file(const std::string& real_root, const std::string& name) {
  OpenFile file;
  const std::string joined = real_root + "/" + name;
  char resolved[PATH_MAX];
  if (realpath(joined.c_str(), resolved) == nullptr) return file;
  const std::string real(resolved);
  if (real.size() <= real_root.size() + 1 || real.compare(0, real_root.size(), real_root) != 0 ||
      real[real_root.size()] != '/') {
    return file;
  }
  // O_NOFOLLOW: a link put in place of the checked path since is not followed;
  // O_NONBLOCK: a FIFO does not hold the thread before fstat tells it apart.
  const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return file;
  if (fstat(fd, &file.st) != 0 || !S_ISREG(file.st.st_mode) || file.st.st_size > SITE_FILE_MAX) {
    close(fd);
    return file;
  }
  file.fd = fd;
  return file;
}

bool copy_is_stale(const struct stat& copy, const struct stat& file) {
  if (copy.st_mtim.tv_sec != file.st_mtim.tv_sec) return copy.st_mtim.tv_sec < file.st_mtim.tv_sec;
  return copy.st_mtim.tv_nsec < file.st_mtim.tv_nsec;
}

void serve_site_file(const std::string& real_root, const httplib::Request& req, httplib::Response& res) {
  const std::string name = site_file_name(req.path);
  if (name.empty()) {
    res.status = 404;
    return;
  }
  OpenFile plain = open_site_file(real_root, name);
  if (plain.fd < 0) {
    res.status = 404;
    return;
  }
  // The precompressed copies beside it, the best one the client takes first.
  const std::string accept = req.get_header_value("Accept-Encoding");
  OpenFile sent = plain;
  const char* coding = nullptr;
  bool has_variants = false;
  constexpr struct {
    SiteEncoding encoding;
    const char* suffix;
    const char* coding;
  } variants[] = {{SiteEncoding::brotli, ".br", "br"}, {SiteEncoding::gzip, ".gz", "gzip"}};
  for (const auto& variant : variants) {
    OpenFile copy = open_site_file(real_root, name + variant.suffix);
    if (copy.fd < 0) continue;
    // A copy older than its file was made from other bytes (the file was edited since):
    // the file is sent instead.
    if (copy_is_stale(copy.st, plain.st)) {
      close(copy.fd);
      continue;
    }
    has_variants = true;
    if (coding == nullptr && site_encoding_accepted(accept, variant.encoding)) {
      sent = copy;
      coding = variant.coding;
    } else {
      close(copy.fd);
    }
  }
  if (sent.fd != plain.fd) close(plain.fd);
  std::shared_ptr<int> fd(new int(sent.fd), [](int* p) {
    close(*p);
    delete p;
  });

  const std::string etag =
      site_etag(sent.st.st_size, static_cast<std::int64_t>(sent.st.st_mtim.tv_sec) * 1000000000 + sent.st.st_mtim.tv_nsec);
  res.set_header("Cache-Control", site_cache_control(name));
  res.set_header("ETag", etag);
  if (has_variants) res.set_header("Vary", "Accept-Encoding");
  if (site_etag_matches(req.get_header_value("If-None-Match"), etag)) {
    res.status = 304;
    return;
  }
  if (coding != nullptr) res.set_header("Content-Encoding", coding);
  const char* type = site_content_type(name);
  const auto size = static_cast<std::size_t>(sent.st.st_size);
  if (size == 0) {
    res.set_content("", type);
    return;
  }
  // Sent from the file as it is read, with its length known: httplib compresses only
  // whole bodies and chunked streams, so these bytes go out untouched.
  res.set_content_provider(size, type, [fd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    char buffer[SITE_CHUNK];
    const std::size_t want = length < SITE_CHUNK ? length : SITE_CHUNK;
    const ssize_t got = pread(*fd, buffer, want, static_cast<off_t>(offset));
    if (got <= 0) return false;  // the file shrank or failed: the connection ends short
    return sink.write(buffer, static_cast<std::size_t>(got));
  });
}

}  // namespace

std::string site_file_name(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.size() > SITE_PATH_MAX) return "";
  std::string name(path.substr(1));
  if (name.empty() || name.back() == '/') name += "index.html";
  for (char c : name) {
    if (!name_byte_allowed(c)) return "";
  }
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Empty parts, "." and "..", and hidden files ("." first) are never a site file.
    if (end == start || name[start] == '.') return "";
    start = end + 1;
  }
  return name;
}

bool site_encoding_accepted(std::string_view accept_encoding, SiteEncoding encoding) {
  if (encoding == SiteEncoding::identity) return true;
  const std::string_view wanted = encoding == SiteEncoding::brotli ? "br" : "gzip";
  bool named = false, named_ok = false, star = false, star_ok = false;
  while (!accept_encoding.empty()) {
    const std::size_t comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    const std::size_t semi = item.find(';');
    const std::string_view coding = trimmed(item.substr(0, semi));
    bool ok = true;
    std::string_view params = semi == std::string_view::npos ? std::string_view{} : item.substr(semi + 1);
    while (!params.empty()) {
      const std::size_t next = params.find(';');
      const std::string_view param = trimmed(params.substr(0, next));
      params = next == std::string_view::npos ? std::string_view{} : params.substr(next + 1);
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=' && q_is_zero(param.substr(2))) {
        ok = false;
      }
    }
    if (equals_in_any_case(coding, wanted) || (encoding == SiteEncoding::gzip && equals_in_any_case(coding, "x-gzip"))) {
      named = true;
      named_ok = named_ok || ok;
    } else if (coding == "*") {
      star = true;
      star_ok = ok;
    }
  }
  return named ? named_ok : (star && star_ok);
}

bool site_name_is_hashed(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t ext_dot = last.rfind('.');
  if (ext_dot == std::string_view::npos || ext_dot + 1 == last.size() || ext_dot < SITE_HASH_DIGITS + 2) return false;
  const std::size_t hash_dot = ext_dot - SITE_HASH_DIGITS - 1;
  if (last[hash_dot] != '.') return false;
  for (std::size_t i = hash_dot + 1; i < ext_dot; ++i) {
    const char c = last[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

const char* site_cache_control(std::string_view name) {
  return site_name_is_hashed(name) ? "public, max-age=31536000, immutable" : "no-cache";
}

const char* site_content_type(std::string_view name) {
  constexpr struct {
    std::string_view extension;
    const char* type;
  } types[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript"},
      {"wasm", "application/wasm"},
      {"data", "application/octet-stream"},
      {"json", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"css", "text/css"},
      {"png", "image/png"},
      {"ogg", "audio/ogg"},
      {"wav", "audio/wav"},
      {"txt", "text/plain; charset=utf-8"},
  };
  const std::string_view ext = extension(name);
  for (const auto& entry : types) {
    if (entry.extension == ext) return entry.type;
  }
  return "application/octet-stream";
}

std::string site_etag(std::int64_t size, std::int64_t mtime_ns) {
  char text[48];
  std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(mtime_ns));
  return text;
}

bool site_etag_matches(std::string_view if_none_match, std::string_view etag) {
  if (etag.substr(0, 2) == "W/") etag.remove_prefix(2);
  while (!if_none_match.empty()) {
    const std::size_t comma = if_none_match.find(',');
    std::string_view tag = trimmed(if_none_match.substr(0, comma));
    if_none_match = comma == std::string_view::npos ? std::string_view{} : if_none_match.substr(comma + 1);
    if (tag == "*") return true;
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (!tag.empty() && tag == etag) return true;
  }
  return false;
}

bool site_files_mount(httplib::Server& server, const std::string& root) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (realpath(root.c_str(), resolved) == nullptr || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string real_root(resolved);
  if (real_root == "/") real_root.clear();  // "/" + name, not "//" + name
  auto handler = [real_root](const httplib::Request& req, httplib::Response& res) {
    serve_site_file(real_root, req, res);
  };
  server.Get("/.*", handler);
  return true;
}
