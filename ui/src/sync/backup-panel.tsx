// The "Respaldo" tab of the settings view: the automatic upload switched on
// or off, what was sent and what waits, an upload on demand, the catalogue
// restore, and the two sharing switches.
//
// The state is read when the tab opens and after each run started here, not
// on a timer: an automatic run in the background shows the next time the tab
// is opened. Its last error may come from the server (or from an automatic
// run), so it is shown as text and wraps anywhere.
import * as React from "react";
import { CloudUpload } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Label } from "../shared/kit/input";
import { Separator } from "../shared/kit/separator";
import { Skeleton } from "../shared/kit/skeleton";
import { Switch } from "../shared/kit/switch";
import { errorText } from "../shared/invoke";
import { settingsStore, useSettings, type AppSettings } from "../shared/settings/settings-store";
import { cn } from "../shared/utils";
import {
  intervalLine,
  pendingDetail,
  pendingLabel,
  pendingTotal,
  syncTime,
  syncToast,
} from "./backup-texts";
import { RestoreCatalogButton } from "./restore-catalog-button";
import { getSyncState, syncNow, type SyncState } from "./sync-api";
import { toastDone, toastServerError, toastFailed } from "./sync-toasts";

// A switch's change goes to the store, which shows it once it is saved.
function changeSetting(partial: Partial<AppSettings>) {
  settingsStore.update(partial).catch(toastServerError);
}

export function BackupPanel() {
  const settings = useSettings();
  const [state, setState] = React.useState<SyncState | null>(null);
  const [loadError, setLoadError] = React.useState("");
  const [loading, setLoading] = React.useState(true);
  const [syncing, setSyncing] = React.useState(false);
  const syncRunning = React.useRef(false);

  const reload = React.useCallback(async () => {
    try {
      setState(await getSyncState());
      setLoadError("");
    } catch (error) {
      console.error("Failed to load sync state:", error);
      setState(null);
      setLoadError(errorText(error));
    } finally {
      setLoading(false);
    }
  }, []);

  React.useEffect(() => {
    void reload();
  }, [reload]);

  async function backUpNow() {
    if (syncRunning.current) return;
    syncRunning.current = true;
    setSyncing(true);
    try {
      const outcome = syncToast(await syncNow());
      if (outcome.ok) toastDone(outcome.text);
      else toastFailed(outcome.text);
    } catch (error) {
      toastServerError(error);
    } finally {
      syncRunning.current = false;
      setSyncing(false);
    }
    // A failed run still moved its start time and may have stored its error.
    await reload();
  }

  return (
    <section className="max-w-3xl space-y-6 p-6" data-testid="backup-panel">
      <div className="flex items-start justify-between gap-6">
        <div className="min-w-0">
          <h2 className="text-base font-semibold">Respaldo en la nube</h2>
          <p className="mt-1 text-sm text-muted-foreground">
            Tus ventas y tu catálogo se copian a tu cuenta. Si la computadora se pierde, el catálogo
            vuelve; sin esto, se va con ella.
          </p>
          {settings.sync_enabled && (
            <p className="mt-1 text-xs text-muted-foreground" data-testid="sync-interval">
              {intervalLine(settings.sync_interval_minutes)}
            </p>
          )}
        </div>
        <Switch
          aria-label="Respaldo automático"
          data-testid="sync-enabled"
          checked={settings.sync_enabled}
          onCheckedChange={(on) => changeSetting({ sync_enabled: on })}
        />
      </div>

      <SyncStateBlock loading={loading} state={state} loadError={loadError} />

      <div className="flex flex-wrap items-center gap-3">
        <Button onClick={() => void backUpNow()} disabled={syncing} data-testid="sync-now">
          <CloudUpload /> {syncing ? "Respaldando..." : "Respaldar ahora"}
        </Button>
        <RestoreCatalogButton onDone={() => void reload()} />
      </div>

      <Separator />

      <SettingSwitch
        id="sync-share-catalog"
        label="Aportar mi catálogo"
        checked={settings.sync_share_catalog}
        onChange={(on) => changeSetting({ sync_share_catalog: on })}
      >
        Comparte códigos, nombres y precios de referencia para que otras tiendas de Kesto encuentren
        productos que tú ya diste de alta. No se comparten tus ventas, tus clientes ni tus costos.
      </SettingSwitch>
      <SettingSwitch
        id="ean-community"
        label="Usar sugerencias de la comunidad"
        checked={settings.ean_community_enabled}
        onChange={(on) => changeSetting({ ean_community_enabled: on })}
      >
        Al escanear un código que no está en el índice global, se ofrece lo que otras tiendas hayan
        capturado. Vienen marcadas como &quot;de otras tiendas&quot; y no se identifica a nadie.
      </SettingSwitch>
    </section>
  );
}

function SyncStateBlock({
  loading,
  state,
  loadError,
}: {
  loading: boolean;
  state: SyncState | null;
  loadError: string;
}) {
  if (loading) {
    return (
      <div className="space-y-2" data-testid="sync-state-loading">
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} className="h-9 w-full" />
        ))}
      </div>
    );
  }
  if (!state) {
    return (
      <div
        className="rounded-lg border border-dashed px-4 py-6 text-center text-sm text-muted-foreground"
        data-testid="sync-state-failed"
      >
        <p>No se pudo leer el estado del respaldo.</p>
        {loadError && (
          <p className="mt-1 text-xs [overflow-wrap:anywhere]" data-testid="sync-state-error">
            {loadError}
          </p>
        )}
      </div>
    );
  }
  const total = pendingTotal(state);
  return (
    <dl className="divide-y rounded-lg border bg-white text-sm" data-testid="sync-state">
      <StateRow label="Último respaldo correcto" testId="last-ok">
        {syncTime(state.last_ok_at)}
      </StateRow>
      <StateRow label="Último intento" testId="last-run">
        {syncTime(state.last_run_at)}
      </StateRow>
      <div className="flex items-start justify-between gap-4 px-4 py-2.5">
        <dt className="text-muted-foreground">Sin subir todavía</dt>
        <dd className="text-right">
          <div
            className={cn("font-medium", total === 0 ? "text-emerald-600" : "text-amber-600")}
            data-testid="pending-total"
          >
            {pendingLabel(total)}
          </div>
          {total > 0 && (
            <div className="text-xs text-muted-foreground" data-testid="pending-detail">
              {pendingDetail(state)}
            </div>
          )}
        </dd>
      </div>
      {state.last_error !== null && (
        <div className="px-4 py-2.5" data-testid="last-error">
          <dt className="text-xs font-medium text-red-600">Último error</dt>
          <dd className="mt-0.5 [overflow-wrap:anywhere]" data-testid="last-error-text">
            {state.last_error}
          </dd>
        </div>
      )}
    </dl>
  );
}

function StateRow({
  label,
  testId,
  children,
}: {
  label: string;
  testId: string;
  children: React.ReactNode;
}) {
  return (
    <div className="flex items-center justify-between gap-4 px-4 py-2.5">
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="font-medium tabular-nums" data-testid={testId}>
        {children}
      </dd>
    </div>
  );
}

function SettingSwitch({
  id,
  label,
  checked,
  onChange,
  children,
}: {
  id: string;
  label: string;
  checked: boolean;
  onChange: (on: boolean) => void;
  children: React.ReactNode;
}) {
  return (
    <div className="flex items-start justify-between gap-6">
      <div className="min-w-0">
        <Label htmlFor={id} className="text-sm font-medium">
          {label}
        </Label>
        <p className="mt-1 text-xs text-muted-foreground">{children}</p>
      </div>
      <Switch id={id} data-testid={id} checked={checked} onCheckedChange={onChange} />
    </div>
  );
}
