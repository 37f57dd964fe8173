// What the other subsystems may use of users: the question every guarded
// action asks and who is signed in (the settings tab is in panels.ts). The
// rest of the folder is its own business.
export { requestAuthorization, type AppUser, type PermissionKey } from "./access";
export { useCurrentUser } from "./session";
