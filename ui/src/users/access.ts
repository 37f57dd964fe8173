// The one question every guarded action asks before it runs:
// `requestAuthorization(key)` resolves with whoever authorised it (null
// while user control is off), or rejects, and then the action must not run.
// The authoriser is never signed in by it: the signed-in user stays.
import { errorText } from "../shared/invoke";
import { settingsStore } from "../shared/settings/settings-store";
import { hasPermission, openAuthorization, sessionStore } from "./session";
import { OWNER_PIN_NEEDED, type AppUser, type PermissionKey, type Requirement } from "./users-api";

export type { AppUser, PermissionKey, Requirement };

export function requestAuthorization(permission: PermissionKey | "owner"): Promise<AppUser | null> {
  if (!settingsStore.current.security_enabled) return Promise.resolve(null);
  const user = sessionStore.user;
  if (hasPermission(user, permission)) return Promise.resolve(user);
  return openAuthorization(permission);
}

// An owner's PIN typed now, even with an owner signed in: the back end's
// guard on user changes counts the typing, not who is signed in.
export function askOwnerPin(): Promise<AppUser> {
  return openAuthorization("owner");
}

// Runs a change of users or of user control. While user control is on the
// back end refuses such changes unless an owner typed a PIN in the last ten
// minutes; on that refusal the owner is asked for the PIN (even when an
// owner is signed in, since it is the typing that counts) and the change is
// tried once more. Cancelling the PIN leaves the back end's refusal as the
// outcome, as it says why nothing changed.
export async function withOwnerPin<T>(change: () => Promise<T>): Promise<T> {
  try {
    return await change();
  } catch (error) {
    if (errorText(error) !== OWNER_PIN_NEEDED) throw error;
    try {
      await askOwnerPin();
    } catch {
      throw error;
    }
    return await change();
  }
}
