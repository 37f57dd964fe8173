// What the other subsystems may use of users: the question every guarded
// action asks, who is signed in, and the settings tab. The rest of the folder
// is its own business.
export { requestAuthorization, type AppUser, type PermissionKey } from "./access";
export { useCurrentUser } from "./session";
export { UsersPanel } from "./users-panel";
