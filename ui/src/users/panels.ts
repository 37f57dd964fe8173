// The users' page that another view shows: the settings view's tab. Apart
// from public.ts, which the point of sale imports, so that the start-up
// script does not carry it.
export { UsersPanel } from "./users-panel";
