/*
 * Reads the token through a single descriptor: the file is opened, its type, owner, mode and size
 * are checked on that descriptor, and the bytes go into a bounded buffer that is trimmed, tested
 * and wiped. Checking the open file, not the path, means the file checked is the file read.
 */
#include "sync/credential.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sync/http_client.h"

namespace kesto {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<std::string> read_server_credential(const AppContext& app) {
  if (app.data_dir.empty()) return std::nullopt;
  const std::string path = (app.data_dir / kCredentialFile).string();
  // No link is followed: the file itself must be the user's own.
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK)};
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::nullopt;
  // Mode 0600 leaves 0 under the 077 mask and passes; 0640 leaves 040 and is refused.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > kMaxCredentialBytes)
    return std::nullopt;

  // One byte more than the limit, so a file that grew after fstat shows up as too long instead of
  // being cut to a wrong token.
  std::string content(kMaxCredentialBytes + 1, '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(f.fd, content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      wipe(content);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxCredentialBytes) {
    wipe(content);
    return std::nullopt;
  }
  std::size_t begin = 0, end = got;
  while (begin < end && is_blank(content[begin])) ++begin;
  while (end > begin && is_blank(content[end - 1])) --end;
  bool valid = begin < end;
  for (std::size_t i = begin; valid && i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(content[i]);
    valid = c > 0x20 && c < 0x7F;
  }
  std::optional<std::string> token;
  if (valid) token.emplace(content.data() + begin, end - begin);
  wipe(content);
  return token;
}

}  // namespace kesto
