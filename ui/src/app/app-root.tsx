import * as React from "react";
import { Splash } from "../shared/frame/splash";
import { settingsStore, useSettings } from "../shared/settings/settings-store";
import { StoreSetupScreen } from "../shop/store-setup-screen";
import { getStore, type Store } from "../shop/shop-api";
import { LockScreen } from "../users/lock-screen";
import { sessionStore, useCurrentUser } from "../users/session";
import type { EarlyRead, FirstReads } from "./first-reads";
import { MainLayout } from "./main-layout";

type Phase = "loading" | "setup" | "dashboard";

// The phase a profile read leads to: the setup when there is no profile or
// it could not be read.
function phaseFor(read: NonNullable<EarlyRead<Store | null>["settled"]>): Phase {
  return read.ok && read.value ? "dashboard" : "setup";
}

// The start-up gate: reads the shop profile and the settings together and
// shows the splash until both are done, then the first-run setup (no
// profile, or it could not be read) or the main layout; while user control
// is on and nobody is signed in, the PIN lock stands in for the layout.
// The entry script passes the reads it began itself (`firstReads`): those
// already answered give the first render its state, the others are awaited
// instead of asked again.
export function AppRoot({ firstReads }: { firstReads?: FirstReads }) {
  const [early] = React.useState(() => firstReads);
  const [phase, setPhase] = React.useState<Phase>(() =>
    early?.store.settled ? phaseFor(early.store.settled) : "loading",
  );
  const [storeName, setStoreName] = React.useState(() => {
    const read = early?.store.settled;
    return read?.ok && read.value ? read.value.name : "";
  });
  const [settingsLoaded, setSettingsLoaded] = React.useState(() => !!early?.settings.settled);
  // What the first render took from the reads: one still out then is waited
  // for, even if it comes back before the effect below runs (it would
  // otherwise be neither taken nor waited for, and the splash would stay).
  const [firstSaw] = React.useState(() => ({
    store: !!early?.store.settled,
    settings: !!early?.settings.settled,
  }));
  const { security_enabled } = useSettings();
  const user = useCurrentUser();

  const readStore = React.useCallback(async (begun?: Promise<Store | null>) => {
    try {
      const store = await (begun ?? getStore());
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
    if (!early) {
      void readStore();
      void settingsStore.load().finally(() => setSettingsLoaded(true));
      return;
    }
    if (!firstSaw.store) void readStore(early.store.promise);
    if (!firstSaw.settings) void early.settings.promise.finally(() => setSettingsLoaded(true));
  }, [early, firstSaw, readStore]);

  if (phase === "loading" || !settingsLoaded) return <Splash />;
  // The register read begun early is for a layout shown straight away; one
  // shown after the setup or the lock reads the register anew.
  if (phase === "setup") {
    early?.takeOpenSession();
    return <StoreSetupScreen onComplete={() => void readStore()} />;
  }
  if (security_enabled && !user) {
    early?.takeOpenSession();
    return <LockScreen storeName={storeName} onUnlocked={(u) => sessionStore.setUser(u)} />;
  }
  return (
    <MainLayout
      storeName={storeName}
      onStoreUpdated={() => void readStore()}
      takeFirstSession={early?.takeOpenSession}
    />
  );
}
