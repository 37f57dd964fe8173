// Changing the shop's users: the rules around the rows of db/users.h.
//
// Rules that are easy to break:
// - Once an active owner exists one must remain: the last active owner can be
//   neither demoted nor deactivated. While user control is on, the last
//   active owner with a PIN cannot be either (nobody could open the till).
// - A command checks everything before it writes anything, and writes in one
//   transaction, so a refusal leaves the user as it was.
// - While user control is on, every change to users needs an owner's recent
//   PIN (owner_guard.h).
#pragma once

#include "common/app_context.h"
#include "db/users.h"

namespace kesto {

AppUser create_user(const AppContext& app, const AppUserInput& input);
void update_user(const AppContext& app, const AppUserInput& input);
void set_user_active(const AppContext& app, std::int64_t id, bool active);

}  // namespace kesto
