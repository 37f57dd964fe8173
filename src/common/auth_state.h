// What the back end remembers between PIN checks, for the whole process:
// when an owner last proved who they are (the window in which the rules
// that guard user control may be changed) and the run of wrong PINs that
// locks PIN checks for a while. It lives in memory only: after a restart an
// owner types the PIN once more, and a lock-out ends early, which still
// leaves guessing slow since the program takes seconds to start.
//
// Easy to get wrong: never sleep here to slow guessing down. Ordinary
// commands run on the window's main thread, so a delay would freeze the
// program; a refusal with a time limit does the same job.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace kesto {

class AuthState {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How long an owner's PIN authorises changes to users and user control;
  // every change made inside the window starts it again.
  static constexpr std::chrono::minutes kOwnerWindow{10};
  // Wrong PINs in a row that lock PIN checks, and for how long.
  static constexpr int kMaxFailedChecks = 20;
  static constexpr std::chrono::seconds kLockout{60};

  AuthState();
  // Tests move time by hand instead of waiting.
  void set_clock(Clock clock);

  // True while PIN checks are refused after too many wrong PINs; such a
  // refused check closes the owner's window like a wrong PIN.
  bool pin_checks_locked();
  // A PIN that matched nobody: it closes the owner's window (whoever is at
  // the keyboard now is not known to be the owner). The one that completes
  // a run of kMaxFailedChecks starts the lock-out, and the count begins
  // again.
  void note_wrong_pin();
  // A PIN that matched a user: the run of wrong PINs is over. An owner
  // opens the window; anybody else at the keyboard closes it.
  void note_pin_matched(bool owner);

  // True when an owner's PIN was seen inside the window; the window then
  // starts again from now, so an owner at work is not interrupted.
  bool renew_owner_window();

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  std::mutex mutex_;
  Clock clock_;
  int wrong_in_a_row_ = 0;
  std::optional<TimePoint> locked_until_;
  std::optional<TimePoint> owner_seen_at_;
};

}  // namespace kesto
