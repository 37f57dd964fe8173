import * as React from "react";
import { Splash } from "../shared/frame/splash";
import { settingsStore, useSettings } from "../shared/settings/settings-store";
import { StoreSetupScreen } from "../shop/store-setup-screen";
import { getStore } from "../shop/shop-api";
import { LockScreen } from "../users/lock-screen";
import { sessionStore, useCurrentUser } from "../users/session";
import { MainLayout } from "./main-layout";

type Phase = "loading" | "setup" | "dashboard";

// The start-up gate: reads the shop profile and the settings together and
// shows the splash until both are done, then the first-run setup (no
// profile, or it could not be read) or the main layout; while user control
// is on and nobody is signed in, the PIN lock stands in for the layout.
export function AppRoot() {
  const [phase, setPhase] = React.useState<Phase>("loading");
  const [storeName, setStoreName] = React.useState("");
  const [settingsLoaded, setSettingsLoaded] = React.useState(false);
  const { security_enabled } = useSettings();
  const user = useCurrentUser();

  const readStore = React.useCallback(async () => {
    try {
      const store = await getStore();
      if (store) {
        setStoreName(store.name);
        setPhase("dashboard");
      } else {
        setPhase("setup");
      }
    } catch {
      setPhase("setup");
    }
  }, []);

  React.useEffect(() => {
    void readStore();
    void settingsStore.load().finally(() => setSettingsLoaded(true));
  }, [readStore]);

  if (phase === "loading" || !settingsLoaded) return <Splash />;
  if (phase === "setup") return <StoreSetupScreen onComplete={() => void readStore()} />;
  if (security_enabled && !user)
    return <LockScreen storeName={storeName} onUnlocked={(u) => sessionStore.setUser(u)} />;
  return <MainLayout storeName={storeName} onStoreUpdated={() => void readStore()} />;
}
