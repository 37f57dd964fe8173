#include "auth/users.h"

#include "auth/owner_guard.h"
#include "auth/user_pins.h"
#include "common/error.h"
#include "common/text.h"

namespace kesto {

namespace {

constexpr const char* kNameEmpty = "El nombre del usuario no puede ir vacío";
constexpr const char* kBadRole = "El rol debe ser dueño o cajero";
constexpr const char* kOwnerNeedsPin = "El dueño necesita un PIN";
constexpr const char* kMissingId = "Falta el id del usuario";
constexpr const char* kLastOwnerWithPin =
    "Con el control de usuarios encendido debe quedar al menos un dueño activo con PIN";

void validate_user_input(const AppUserInput& input) {
  if (trim_view(input.name).empty()) throw CommandError(kNameEmpty);
  if (input.role != kRoleOwner && input.role != kRoleCashier) throw CommandError(kBadRole);
}

// The trimmed PIN of an input, none when absent or blank; throws the PIN
// rules' texts.
std::optional<std::string> input_pin(const AppUserInput& input) {
  if (!input.pin) return std::nullopt;
  std::string pin = trim(*input.pin);
  if (pin.empty()) return std::nullopt;
  validate_pin(pin);
  return pin;
}

// Taking an active owner away (demoting or deactivating it) must leave
// another active owner; while user control is on, taking away an active
// owner with a PIN must leave another one with a PIN.
void check_owner_leaves(Db& db, const AppUser& stored) {
  if (!(stored.is_active && stored.role == kRoleOwner)) return;
  if (count_other_active_owners(db, stored.id, false) == 0) throw CommandError(kLastOwner);
  if (stored.has_pin && user_control_on(db) && count_other_active_owners(db, stored.id, true) == 0)
    throw CommandError(kLastOwnerWithPin);
}

}  // namespace

AppUser create_user(const AppContext& app, const AppUserInput& input) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  validate_user_input(input);
  const auto pin = input_pin(input);
  if (!pin && input.role == kRoleOwner) throw CommandError(kOwnerNeedsPin);

  Transaction tx(db, Transaction::Kind::immediate);
  std::vector<std::int64_t> clear_ids;
  if (pin) clear_ids = check_pin_collisions(db, std::nullopt, *pin);
  const std::int64_t id = insert_user(db, input);
  if (pin) store_user_pin(db, id, *pin, clear_ids);
  AppUser created = load_user(db, id);
  tx.commit();
  return created;
}

void update_user(const AppContext& app, const AppUserInput& input) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  validate_user_input(input);
  if (!input.id) throw CommandError(kMissingId);

  // Every check before the first write: a refused PIN leaves the rest as it was.
  Transaction tx(db, Transaction::Kind::immediate);
  const AppUser stored = load_user(db, *input.id);
  if (input.role != kRoleOwner || !input.is_active) check_owner_leaves(db, stored);
  const auto pin = input_pin(input);
  std::vector<std::int64_t> clear_ids;
  if (pin) clear_ids = check_pin_collisions(db, stored.id, *pin);

  write_user(db, stored.id, input);
  if (pin) store_user_pin(db, stored.id, *pin, clear_ids);
  tx.commit();
}

void set_user_active(const AppContext& app, std::int64_t id, bool active) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  Transaction tx(db, Transaction::Kind::immediate);
  const AppUser stored = load_user(db, id);
  if (!active) check_owner_leaves(db, stored);
  // Reactivation needs no PIN check: setting a PIN already cleared the PIN
  // of every inactive user it collided with.
  write_user_active(db, id, active);
  tx.commit();
}

}  // namespace kesto
