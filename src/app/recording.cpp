#include "app/recording.h"

#include "app/pacing.h"

#include <cerrno>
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

}  // namespace

Recording* recording_create(const std::string& path, std::uint32_t now_ms) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  Recording* rec = new (std::nothrow) Recording{};
  if (rec == nullptr) {
    std::fclose(file);
    errno = ENOMEM;
    return nullptr;
  }
  rec->file = file;
  rec->path = path;
  rec->last_flush_ms = now_ms;
  rec->text = HEADER;
  if (!write_out(rec)) {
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
  script_run_flush(&rec->run, &rec->text);
  rec->text += "# end tick " + std::to_string(rec->ticks) + " score " + std::to_string(score) + "\n";
  if (rec->failed == 0 && !write_out(rec)) fail(rec);
  const bool closed = std::fclose(rec->file) == 0;
  rec->file = nullptr;
  if (!closed && rec->failed == 0) fail(rec);
  return rec->failed == 0 ? 1 : 0;
}

void recording_destroy(Recording* rec) {
  if (rec == nullptr) return;
  if (rec->file != nullptr) std::fclose(rec->file);
  delete rec;
}
