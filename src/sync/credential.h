// The installation's credential for the maker's server: an opaque token in
// the file `server-credential` of the data folder, read afresh for every
// authenticated request and forgotten right after it. It is never compiled
// in and never copied into kesto.db (whose copies go to backups/).
//
// Easy to break: the token must never reach a text that leaves this
// module's callers: no error, no `technical` note, no setting, no log. The
// file is refused, as ssh refuses a private key, when anyone but its owner
// may read or write it.
#pragma once

#include <optional>
#include <string>

#include "common/app_context.h"

namespace kesto {

inline constexpr const char* kCredentialFile = "server-credential";
inline constexpr std::size_t kMaxCredentialBytes = 4096;

// The token, or none when the file is missing, unreadable, not a regular
// file of this user, open to group or others, too long, empty, or holding
// anything but visible ASCII after trimming blanks and line ends (a line
// break inside would let it write a header of its own).
std::optional<std::string> read_server_credential(const AppContext& app);

}  // namespace kesto
