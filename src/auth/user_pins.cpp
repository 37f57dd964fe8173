/*
 * Sets and checks PINs by hashing a candidate with each stored row's salt and comparing the
 * results, since a salted hash cannot be looked up directly. Setting a PIN validates it, tests it
 * against the other users' rows and stores it in one transaction, together with the list of
 * inactive users whose PINs must go. Checking a PIN walks the active rows and reports each hit or
 * miss to the shared AuthState, which drives both the lock and the owner window.
 */
#include "auth/user_pins.h"

#include "auth/owner_guard.h"
#include "common/error.h"
#include "common/pin_hash.h"
#include "common/text.h"

namespace kesto {

namespace {

constexpr const char* kPinNotDigits = "El PIN solo lleva números";
constexpr const char* kPinLength = "El PIN debe tener entre 4 y 8 dígitos";
constexpr const char* kPinInUse = "Otro usuario ya usa ese PIN";
constexpr const char* kPinStartsWithOther = "El PIN no puede empezar con el PIN de otro usuario";
constexpr const char* kPinStartsOther = "El PIN no puede ser el principio del PIN de otro usuario";
constexpr const char* kTooManyWrongPins =
    "Demasiados PIN incorrectos seguidos. Espera un minuto y vuelve a intentarlo.";

bool same_pin(const PinRow& row, std::string_view pin) {
  return hash_pin(row.salt, pin) == row.hash;
}

// The row's PIN is `pin` cut short (at least the shortest PIN there is).
bool row_pin_begins(const PinRow& row, std::string_view pin) {
  // For "123456" this tries "1234" and "12345"; the full length is left to same_pin, and a
  // four-digit PIN has nothing to try.
  for (std::size_t len = kMinPinLength; len < pin.size(); ++len) {
    if (same_pin(row, pin.substr(0, len))) return true;
  }
  return false;
}

}  // namespace

void validate_pin(std::string_view pin) {
  for (char c : pin) {
    if (c < '0' || c > '9') throw CommandError(kPinNotDigits);
  }
  // Every character is a digit by now, so the byte count is the digit count; an empty PIN passes
  // the loop and fails here.
  if (pin.size() < kMinPinLength || pin.size() > kMaxPinLength) throw CommandError(kPinLength);
}

std::vector<std::int64_t> check_pin_collisions(Db& db, std::optional<std::int64_t> user_id,
                                               std::string_view pin) {
  std::vector<PinRow> rows = read_pin_rows(db, false);
  // Leaving out the user's own row lets them go from 1234 to 12345; without an id every row stays
  // in.
  std::erase_if(rows, [&](const PinRow& r) { return user_id && r.id == *user_id; });
  // The same PIN is the plainest collision, and cheap: look for it first.
  for (const PinRow& r : rows) {
    if (r.active && same_pin(r, pin)) throw CommandError(kPinInUse);
  }
  std::vector<std::int64_t> inactive;
  for (const PinRow& r : rows) {
    const char* clash = nullptr;
    if (same_pin(r, pin)) {
      clash = kPinInUse;
    } else if (row_pin_begins(r, pin)) {
      clash = kPinStartsWithOther;
    } else if (longer_pin_matches(r.salt, pin, kMaxPinLength, r.hash)) {
      clash = kPinStartsOther;
    }
    if (clash == nullptr) continue;
    // One active clash refuses the PIN outright, and the inactive ids gathered so far are dropped
    // with it.
    if (r.active) throw CommandError(clash);
    inactive.push_back(r.id);
  }
  return inactive;
}

void set_user_pin(const AppContext& app, std::int64_t id, const std::optional<std::string>& pin) {
  Db db = open_db(app);
  require_owner_pin(app, db);
  // Opened before the reads, so that the checks and the write they allow belong to the same
  // transaction.
  Transaction tx(db, Transaction::Kind::immediate);
  load_user(db, id);
  const std::string trimmed = pin ? trim(*pin) : std::string();
  std::vector<std::int64_t> clear_ids;
  if (!trimmed.empty()) {
    validate_pin(trimmed);
    clear_ids = check_pin_collisions(db, id, trimmed);
    store_user_pin(db, id, trimmed, clear_ids);
  } else {
    // Clearing: an active owner may lose its PIN only while another active
    // owner keeps one, else nobody could authorise what needs an owner.
    if (is_active_owner(db, id) && count_other_active_owners(db, id, true) == 0)
      throw CommandError(kLastOwner);
    store_user_pin(db, id, std::nullopt, {});
  }
  tx.commit();
}

std::optional<AppUser> verify_pin(Db& db, AuthState& auth, std::string_view pin) {
  const std::string_view typed = trim_view(pin);
  // A blank PIN leaves before the lock test, so it neither throws while locked nor counts as
  // wrong.
  if (typed.empty()) return std::nullopt;
  if (auth.pin_checks_locked()) throw CommandError(kTooManyWrongPins);
  for (const PinRow& r : read_pin_rows(db, true)) {
    if (!same_pin(r, typed)) continue;
    AppUser user = load_user(db, r.id);
    auth.note_pin_matched(user.role == kRoleOwner);
    return user;
  }
  // Reached once no active row matched. A pad trying a six-digit PIN from the fourth digit on
  // reports two misses before the match.
  auth.note_wrong_pin();
  return std::nullopt;
}

std::optional<AppUser> verify_pin(const AppContext& app, std::string_view pin) {
  Db db = open_db(app);
  return verify_pin(db, *app.auth, pin);
}

}  // namespace kesto
