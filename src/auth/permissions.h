// Permission checks: the authorisation dialog sends the PIN of whoever
// authorises and the permission the action needs; an owner holds them all, a
// cashier those of its flags. These are questions: nothing is written.
#pragma once

#include <string>
#include <string_view>

#include "common/app_context.h"
#include "db/users.h"

namespace kesto {

// Trimmed, and without every leading "can_" (so "can_can_discount" is
// "discount"); case is kept.
std::string normalise_permission(std::string_view permission);

// The user's flag for a normalised key, or null when the key is none of the
// eight.
const bool* permission_flag(const AppUser& user, std::string_view key);

// The user the PIN belongs to when it holds the permission; else throws
// "PIN incorrecto", "<name> no tiene permiso para esto" or
// "Permiso desconocido: <key>".
AppUser require_permission(const AppContext& app, std::string_view pin,
                           std::string_view permission);

}  // namespace kesto
