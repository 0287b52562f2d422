#include "app/recording.h"

#include "app/pacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char* HEADER =
    "# zelq-block recording: \"<count> <mask>\" holds pad 0's buttons for count ticks\n";

void fail(Recording* rec) {
  rec->failed = 1;
  std::fprintf(stderr, "zelq-block: cannot write recording %s: %s\n", rec->path.c_str(),
               std::strerror(errno));
}

// Hands the pending text to the file and flushes it. Says so once when that fails.
bool write_out(Recording* rec) {
  if (rec->failed != 0 || rec->file == nullptr) return false;
  const bool ok = std::fwrite(rec->text.data(), 1, rec->text.size(), rec->file) == rec->text.size() &&
                  std::fflush(rec->file) == 0;
  rec->text.clear();
  return ok;
}

// The file a recording replaces: a link stays a link and its end takes the recording,
// as writing through the link would have done.
std::string replaced_file(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  const std::string target = real;
  std::free(real);
  return target;
}

// Opens where the recording goes without touching what path holds: a temporary file
// beside a regular file (or none), committed at the first tick; a device or a pipe
// directly; a file in a folder that takes no new file in place, cut only at the first
// tick. Returns the open file, or none with errno set.
std::FILE* open_target(const std::string& path, Recording* rec) {
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    rec->committed = 1;  // nothing there to keep
    return std::fopen(path.c_str(), "wb");
  }
  if (exists && access(path.c_str(), W_OK) != 0) return nullptr;
  const std::string target = replaced_file(path);
  const mode_t mode = exists ? st.st_mode & 07777 : atomic_file_new_mode();
  const AtomicResult opened = atomic_temp_open(target, mode, &rec->temp);
  if (opened == ATOMIC_NO_TEMP && exists) {
    rec->in_place = 1;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);  // no O_TRUNC: not yet
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr && fd >= 0) close(fd);
    return file;
  }
  if (opened != ATOMIC_DONE) return nullptr;
  std::FILE* file = fdopen(rec->temp.fd, "wb");
  if (file == nullptr) atomic_temp_discard(&rec->temp);
  return file;
}

// The game runs: the recording takes the place of what path held.
bool commit(Recording* rec) {
  rec->committed = 1;
  if (std::fflush(rec->file) != 0) return false;
  if (rec->in_place != 0) {
    rec->text.insert(0, rec->header + HEADER);
    return ftruncate(fileno(rec->file), 0) == 0;
  }
  return atomic_temp_commit(&rec->temp) == ATOMIC_DONE;
}

}  // namespace

Recording* recording_create(const std::string& path, std::uint32_t now_ms, const std::string& header) {
  Recording* rec = new (std::nothrow) Recording{};
  if (rec == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  rec->temp.fd = -1;
  rec->path = path;
  rec->header = header;
  rec->last_flush_ms = now_ms;
  rec->file = open_target(path, rec);
  // In place, the header waits for the first tick with the rest, so the file stays whole.
  if (rec->in_place == 0) rec->text = header + HEADER;
  if (rec->file == nullptr || !write_out(rec)) {
    // Refused now rather than found out after a whole run.
    const int why = errno;
    recording_destroy(rec);
    errno = why;
    return nullptr;
  }
  return rec;
}

void recording_tick(Recording* rec, std::uint32_t mask, std::uint32_t now_ms) {
  if (rec == nullptr || rec->failed != 0) return;
  if (rec->committed == 0 && !commit(rec)) {
    fail(rec);
    return;
  }
  rec->ticks += 1;
  script_run_add(&rec->run, mask, &rec->text);
  if (elapsed_ms(rec->last_flush_ms, now_ms) >= static_cast<std::int32_t>(RECORDING_FLUSH_MS)) {
    script_run_flush(&rec->run, &rec->text);
    if (!write_out(rec)) fail(rec);
    rec->last_flush_ms = now_ms;
  }
}

int recording_finish(Recording* rec, int score) {
  if (rec == nullptr || rec->file == nullptr) return 0;
  if (rec->committed == 0 && rec->failed == 0 && !commit(rec)) fail(rec);
  script_run_flush(&rec->run, &rec->text);
  rec->text += "# end tick " + std::to_string(rec->ticks) + " score " + std::to_string(score) + "\n";
  if (rec->failed == 0 && !write_out(rec)) fail(rec);
  const bool closed = std::fclose(rec->file) == 0;
  rec->file = nullptr;
  rec->temp.fd = -1;  // closed with the FILE
  if (!closed && rec->failed == 0) fail(rec);
  return rec->failed == 0 ? 1 : 0;
}

void recording_destroy(Recording* rec) {
  if (rec == nullptr) return;
  if (rec->file != nullptr) std::fclose(rec->file);
  rec->temp.fd = -1;  // closed with the FILE, or never opened
  atomic_temp_discard(&rec->temp);  // a run that never started leaves path as it was
  delete rec;
}

bool recording_load(const std::string& path, InputScript* script, RunHeader* header, std::string* message) {
  std::string text;
  if (!input_script_read_text(path, &text, message)) return false;
  ScriptError error;
  if (!input_script_parse(text.data(), text.size(), script, &error)) {
    *message = path + ":" + std::to_string(error.line) + ": " + error.message;
    return false;
  }
  std::string why;
  if (!run_header_parse(text.data(), text.size(), header, &why)) {
    *message = path + ": " + why;
    return false;
  }
  return true;
}
