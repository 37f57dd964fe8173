// PINs: 4 to 8 ASCII digits, stored only as a salted hash (common/pin_hash.h),
// and the check that finds the active user a typed PIN belongs to.
//
// Rules that are easy to break:
// - The sign-in pad tries the PIN at every digit from the fourth, so no
//   active user's PIN may begin with another's: typing the longer one would
//   sign in the other user half-way. Equal PINs are the same fault. A PIN
//   that would collide with an inactive user's PIN is accepted, and that
//   user's PIN is cleared, so that reactivating them can never bring the pair
//   back (only the PIN being set is known in clear; stored ones cannot be
//   compared with each other).
// - A run of wrong PINs locks PIN checks for a while (AuthState); the check
//   refuses at once instead of waiting, never blocking the window's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"
#include "db/users.h"

namespace kesto {

inline constexpr std::size_t kMinPinLength = 4;
inline constexpr std::size_t kMaxPinLength = 8;

// Throws the rule's text for a PIN (already trimmed) that breaks it.
void validate_pin(std::string_view pin);

// Refuses a valid PIN that collides with another active user's PIN (except
// `user_id`'s own) and answers the inactive users whose PIN it collides with.
std::vector<std::int64_t> check_pin_collisions(Db& db, std::optional<std::int64_t> user_id,
                                               std::string_view pin);

// An absent or blank PIN clears the user's PIN.
void set_user_pin(const AppContext& app, std::int64_t id, const std::optional<std::string>& pin);

// The active user whose PIN this is (trimmed), or none; a blank PIN is none
// without a look at the database. Counts wrong PINs, refuses while PIN checks
// are locked, and tells the owner window who typed.
std::optional<AppUser> verify_pin(Db& db, AuthState& auth, std::string_view pin);
std::optional<AppUser> verify_pin(const AppContext& app, std::string_view pin);

}  // namespace kesto
