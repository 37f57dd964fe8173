/*
 * Turns a period into display text and a file name, then reserves that name on disk. Both claim
 * functions hand a create step to one shared loop, which tries numbered candidates until a create
 * succeeds. The loop tells a taken name from a real failure by errno alone, so a create step must
 * return false with errno still set by its system call.
 */
#include "export/export_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "common/error.h"

namespace kesto {

namespace fs = std::filesystem;

// The reference points into `app`, so it must not outlive it.
const fs::path& export_folder(const AppContext& app) {
  if (app.downloads_dir.empty()) throw CommandError(kNoDownloadsFolder);
  return app.downloads_dir;
}

std::string iso_to_dmy(std::string_view d) {
  // Guards the substr calls, which throw when they start past the end; text after the tenth
  // character is dropped.
  if (d.size() < 10) return std::string(d);
  return fmt::format("{}/{}/{}", d.substr(8, 2), d.substr(5, 2), d.substr(0, 4));
}

std::string period_text(std::string_view date_from, std::string_view date_to) {
  if (date_from == date_to) return iso_to_dmy(date_from);
  return fmt::format("del {} al {}", iso_to_dmy(date_from), iso_to_dmy(date_to));
}

std::string export_base_name(std::string_view date_from, std::string_view date_to) {
  if (date_from == date_to) return fmt::format("Kesto - Reporte {}", date_from);
  return fmt::format("Kesto - Reporte {} a {}", date_from, date_to);
}

std::string export_candidate_name(std::string_view base, unsigned n, std::string_view extension) {
  std::string name(base);
  // For base "A" and "csv", n = 1 gives "A.csv" and n = 2 gives "A (2).csv".
  if (n > 1) name += fmt::format(" ({})", n);
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

namespace {

[[noreturn]] void system_failure(int error_number) {
  throw CommandError(std::strerror(error_number));
}

template <class Create>
fs::path claim(const fs::path& folder, std::string_view base, std::string_view extension,
               Create create) {
  for (unsigned n = 1;; ++n) {
    fs::path candidate = folder / export_candidate_name(base, n, extension);
    if (create(candidate)) return candidate;
    if (errno != EEXIST) system_failure(errno);
    // Stops before n wraps to 0, which would retry the bare base and loop forever.
    if (n == 0xFFFFFFFFu) system_failure(EEXIST);
  }
}

}  // namespace

fs::path claim_export_file(const fs::path& folder, std::string_view base,
                           std::string_view extension) {
  return claim(folder, base, extension, [](const fs::path& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
}

fs::path claim_export_folder(const fs::path& folder, std::string_view base) {
  return claim(folder, base, {}, [](const fs::path& p) { return ::mkdir(p.c_str(), 0755) == 0; });
}

}  // namespace kesto
