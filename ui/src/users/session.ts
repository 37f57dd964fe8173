// Who is signed in, and the one authorisation request that may be waiting
// for a PIN. Both live in memory only: reloading the interface starts with
// nobody signed in, and the back end learns of the user only as data that
// some commands carry.
//
// The rule that is easy to break: locking must also end a waiting request
// (as cancelled), or the action that asked for it would hang for ever once
// the layout with its dialog is gone.
import { useSyncExternalStore } from "react";
import { settingsStore } from "../shared/settings/settings-store";
import type { AppUser, Requirement } from "./users-api";

type Listener = () => void;

export const AUTHORIZATION_CANCELLED = "Autorización cancelada";
export const AUTHORIZATION_PENDING = "Ya hay una autorización pendiente";

// An owner holds everything; "owner" itself is held by owners only.
export function hasPermission(user: AppUser | null, key: Requirement): boolean {
  if (!user) return false;
  if (user.role === "owner") return true;
  if (key === "owner") return false;
  return user[key] === true;
}

type Pending = {
  key: Requirement;
  resolve: (user: AppUser) => void;
  reject: (error: Error) => void;
};

let user: AppUser | null = null;
let pending: Pending | null = null;
const userListeners = new Set<Listener>();
const pendingListeners = new Set<Listener>();

const notifyUser = () => userListeners.forEach((l) => l());
const notifyPending = () => pendingListeners.forEach((l) => l());

function securityEnabled(): boolean {
  return settingsStore.current.security_enabled;
}

export const sessionStore = {
  get user(): AppUser | null {
    return user;
  },
  // User control is on and nobody is signed in: the lock screen's state.
  get locked(): boolean {
    return securityEnabled() && user === null;
  },
  setUser(next: AppUser | null) {
    user = next;
    notifyUser();
  },
  lock() {
    if (user === null) return;
    user = null;
    cancelAuthorization();
    notifyUser();
  },
  // Whether an action may go on without asking anybody.
  can(key: Requirement): boolean {
    return !securityEnabled() || hasPermission(user, key);
  },
  subscribe(listener: Listener) {
    userListeners.add(listener);
    return () => {
      userListeners.delete(listener);
    };
  },
};

export function useCurrentUser(): AppUser | null {
  return useSyncExternalStore(sessionStore.subscribe, () => user);
}

// Opens a request; the caller has already checked that one is needed.
export function openAuthorization(key: Requirement): Promise<AppUser> {
  if (pending) return Promise.reject(new Error(AUTHORIZATION_PENDING));
  return new Promise<AppUser>((resolve, reject) => {
    pending = { key, resolve, reject };
    notifyPending();
  });
}

export function resolveAuthorization(authoriser: AppUser) {
  const current = pending;
  if (!current) return;
  pending = null;
  notifyPending();
  current.resolve(authoriser);
}

export function cancelAuthorization() {
  const current = pending;
  if (!current) return;
  pending = null;
  notifyPending();
  current.reject(new Error(AUTHORIZATION_CANCELLED));
}

function subscribePending(listener: Listener) {
  pendingListeners.add(listener);
  return () => {
    pendingListeners.delete(listener);
  };
}

export function pendingAuthorizationKey(): Requirement | null {
  return pending?.key ?? null;
}

// The requirement of the waiting request, or null when none waits.
export function usePendingAuthorization(): Requirement | null {
  return useSyncExternalStore(subscribePending, pendingAuthorizationKey);
}
