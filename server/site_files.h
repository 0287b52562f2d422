// The page's files as --site serves them: compressed once by web/build (a .br and a .gz
// beside each file that compresses), never per request; names with a content hash
// cached for good, every other file revalidated by its ETag. The pure parts (which name
// a request may have, which encoding a client takes, which cache header a name gets)
// are apart from the one that opens files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

// The longest request path a site file may have: far more than any of the site's names.
constexpr std::size_t SITE_PATH_MAX = 256;

// The site-relative name of a decoded request path ("/" is "index.html", "/data/x.png"
// is "data/x.png"), or "" when the path can name no site file: too long, a part that is
// empty, "." or "..", a part that starts with a dot, or a byte other than letters,
// digits, '-', '_', '.' and '/'.
std::string site_file_name(std::string_view path);

enum class SiteEncoding { identity, gzip, brotli };

// The encodings an Accept-Encoding header takes (q=0 refuses one; "*" stands for those
// not named), best first: brotli when it is taken, then gzip, else identity.
bool site_encoding_accepted(std::string_view accept_encoding, SiteEncoding encoding);

// True for a name web/build gave a content hash: "zelq-block.3f2a09c1.wasm" (a dot,
// eight lowercase hex digits, a dot and an extension, at the end of its last part).
bool site_name_is_hashed(std::string_view name);

// The Cache-Control of a site file: hashed names never change, the rest are revalidated.
const char* site_cache_control(std::string_view name);

// The Content-Type of a site file, by its extension.
const char* site_content_type(std::string_view name);

// A strong ETag of the bytes sent, from their size and modification time in nanoseconds:
// a .br and its plain file differ in both.
std::string site_etag(std::int64_t size, std::int64_t mtime_ns);

// True when an If-None-Match header names `etag` (or is "*"); W/ tags compare weakly.
bool site_etag_matches(std::string_view if_none_match, std::string_view etag);

// Serves the folder `root` at "/" for GET and HEAD, after the routes set before it.
// False when `root` is not a folder.
bool site_files_mount(httplib::Server& server, const std::string& root);
