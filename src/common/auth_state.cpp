/*
 * Tracks the owner's window and the wrong-PIN lock-out as times from one replaceable clock,
 * guarded by one mutex.
 */
#include "common/auth_state.h"

namespace kesto {

AuthState::AuthState() : clock_([] { return std::chrono::steady_clock::now(); }) {}

void AuthState::set_clock(Clock clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

bool AuthState::pin_checks_locked() {
  std::lock_guard lock(mutex_);
  // An expired time needs no clearing: a lock-out begun at 0 s still refuses at 59 s and no longer
  // at 60 s.
  const bool locked = locked_until_ && clock_() < *locked_until_;
  if (locked) owner_seen_at_.reset();  // a refused check is a failed one
  return locked;
}

void AuthState::note_wrong_pin() {
  std::lock_guard lock(mutex_);
  owner_seen_at_.reset();
  if (++wrong_in_a_row_ >= kMaxFailedChecks) {
    wrong_in_a_row_ = 0;
    locked_until_ = clock_() + kLockout;
  }
}

void AuthState::note_pin_matched(bool owner) {
  std::lock_guard lock(mutex_);
  wrong_in_a_row_ = 0;
  if (owner) {
    owner_seen_at_ = clock_();
  } else {
    owner_seen_at_.reset();
  }
}

bool AuthState::renew_owner_window() {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_();
  // Exactly ten minutes is already too late; a refusal leaves the old time untouched.
  if (!owner_seen_at_ || now - *owner_seen_at_ >= kOwnerWindow) return false;
  owner_seen_at_ = now;
  return true;
}

}  // namespace kesto
