// auth/: the rules around users: guards, PINs, permission checks. It
// depends on db/ and common/.
//
// While user control is on, the rules that keep the till safe must hold in
// the back end too, not only in the screens: creating, changing, deactivating
// or re-PINning users, switching user control off and changing the automatic
// lock need an owner who typed a PIN (verify_pin or require_permission
// answering an owner) within AuthState::kOwnerWindow. With user control off
// nothing is asked, so the first owner can always be set up; nor while no
// active owner has a PIN (user control may be switched on before there is
// one, and a PIN nobody can type would lock the shop out of its users).
//
// Easy to get wrong: these reads are strict. The settings record reads
// leniently (a failed read gives the defaults, user control off), which
// here would wave a guarded change through; a failed read refuses it with
// the engine's text instead.
#pragma once

#include "common/app_context.h"
#include "db/connection.h"
#include "db/settings.h"

namespace kesto {

inline constexpr const char* kOwnerPinNeeded =
    "Para este cambio hace falta el PIN de un dueño (tecleado en los últimos 10 minutos)";

// Throws the engine's text when the setting cannot be read.
bool user_control_on(Db& db);
// User control is on and an active owner with a PIN exists: the guard asks.
// Throws the engine's text when either cannot be read.
bool owner_pin_can_be_asked(Db& db);

// Throws kOwnerPinNeeded while the guard asks (owner_pin_can_be_asked) and
// no owner's PIN was seen inside the window; a pass renews the window.
void require_owner_pin(const AppContext& app, Db& db);

// Run before update_settings stores `next`: while user control is on,
// switching it off or changing the automatic lock needs an owner's PIN.
// Switching it on needs nothing here; the users tab only offers it once an
// active owner with a PIN exists.
void guard_settings_change(const AppContext& app, Db& db, const AppSettings& next);

}  // namespace kesto
