// What the other subsystems may use of the shop profile: its settings tab.
export { StoreSettingsForm } from "./store-settings-form";
