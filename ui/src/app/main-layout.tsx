import * as React from "react";
import { ArrowDownToLine, Minus, Plus, Receipt } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Separator } from "../shared/kit/separator";
import { Toaster } from "../shared/toaster";
import { HeaderClock } from "../shared/frame/header-clock";
import { getVersion } from "../shared/app-version";
import { LOGO_URL, PRODUCT_NAME, PRODUCT_WEB } from "../shared/identity";
import { cn } from "../shared/utils";
import { getOpenSession, type CashRegisterSession, type OpenSessionRead } from "../sales/cash-api";
import { CashMovementDialog, CloseCashDialog, OpenCashDialog } from "../sales/cash-dialogs";
import { SaleScreen } from "../sales/sale-screen";
import { CustomersScreen } from "../customers/customers-screen";
import { SettingsScreen } from "../settings/settings-screen";
import { StoreInfoDialog } from "../shop/store-info-dialog";
import { requestAuthorization } from "../users/access";
import { AuthorizationDialog } from "../users/authorization-dialog";
import { useAutoLock } from "../users/auto-lock";
import { UserArea } from "../users/user-area";
import { useCurrentUser } from "../users/session";
import { cartStore } from "../sales/cart-store";
import type { EarlyRead } from "./first-reads";
import { NAV_ITEMS, type ViewKey } from "./nav";
import { ViewPlaceholder } from "./view-placeholder";

type MovementKind = "entry" | "withdrawal";

function CurrentView({
  view,
  onStoreUpdated,
  sessionRead,
}: {
  view: ViewKey;
  onStoreUpdated: () => void;
  sessionRead: boolean;
}) {
  if (view === "settings") return <SettingsScreen onStoreUpdated={onStoreUpdated} />;
  if (view === "pos") return <SaleScreen sessionLoaded={sessionRead} />;
  if (view === "customers") return <CustomersScreen />;
  const item = NAV_ITEMS.find((i) => i.key === view);
  return <ViewPlaceholder title={item?.label ?? ""} />;
}

// The main layout: header with the shop, clock and cash state, the
// navigation row, and the current view below. Only the current view is
// mounted, so leaving a view discards its state.
export function MainLayout({
  storeName,
  onStoreUpdated,
  takeFirstSession,
}: {
  storeName: string;
  onStoreUpdated: () => void;
  // Hands over the register read begun at start-up, if it is still to take.
  takeFirstSession?: () => EarlyRead<OpenSessionRead> | undefined;
}) {
  const [first] = React.useState(() => takeFirstSession?.());
  // An answer already in is the first render's state; there is no read to wait for.
  const known = first?.settled?.ok ? first.settled.value : undefined;
  const [view, setView] = React.useState<ViewKey>("pos");
  const [version, setVersion] = React.useState("");
  const [session, setSession] = React.useState<CashRegisterSession | null>(known?.session ?? null);
  const [sessionRead, setSessionRead] = React.useState(!!known);
  const [cashAvailable, setCashAvailable] = React.useState(known?.available ?? true);
  const [storeDialogOpen, setStoreDialogOpen] = React.useState(false);
  // A shift starts by counting the cash: without an open register the
  // opening dialog shows by itself.
  const [openCashOpen, setOpenCashOpen] = React.useState(
    !!known && !known.session && known.available,
  );
  const [movement, setMovement] = React.useState<{ open: boolean; kind: MovementKind }>({
    open: false,
    kind: "entry",
  });
  const [closeCashOpen, setCloseCashOpen] = React.useState(false);
  // A sale in progress counts as activity: the lock waits for the cart.
  useAutoLock(() => cartStore.items.length > 0);
  const currentUser = useCurrentUser();

  React.useEffect(() => {
    let live = true;
    getVersion().then(
      (v) => live && setVersion(typeof v === "string" ? v : ""),
      () => undefined,
    );
    if (!known) {
      (first?.promise ?? getOpenSession()).then((read) => {
        if (!live) return;
        setSession(read.session);
        setCashAvailable(read.available);
        setSessionRead(true);
        if (!read.session && read.available) setOpenCashOpen(true);
      });
    }
    return () => {
      live = false;
    };
  }, []);

  const navigate = React.useCallback(async (key: ViewKey) => {
    const item = NAV_ITEMS.find((i) => i.key === key);
    if (!item) return;
    if (item.permission) {
      try {
        await requestAuthorization(item.permission);
      } catch {
        return;
      }
    }
    setView(key);
  }, []);

  const startMovement = React.useCallback(async (kind: MovementKind) => {
    try {
      await requestAuthorization("can_cash_movement");
    } catch {
      return;
    }
    setMovement({ open: true, kind });
  }, []);

  const startClose = React.useCallback(async () => {
    try {
      await requestAuthorization("can_close_register");
    } catch {
      return;
    }
    setCloseCashOpen(true);
  }, []);

  // Read inside the key listener through a ref so that it is installed once.
  const keyState = React.useRef({ view, session, openCashOpen, movement, closeCashOpen });
  keyState.current = { view, session, openCashOpen, movement, closeCashOpen };

  React.useEffect(() => {
    function onKey(e: KeyboardEvent) {
      if (e.ctrlKey && !e.shiftKey && !e.altKey && /^[1-7]$/.test(e.key)) {
        e.preventDefault();
        const item = NAV_ITEMS[Number(e.key) - 1];
        if (item) void navigate(item.key);
        return;
      }
      const s = keyState.current;
      const dialogOpen = s.openCashOpen || s.movement.open || s.closeCashOpen;
      if (s.view === "pos" || dialogOpen || !s.session) return;
      if (e.key === "F5") {
        e.preventDefault();
        void startMovement("entry");
      } else if (e.key === "F6") {
        e.preventDefault();
        void startMovement("withdrawal");
      } else if (e.key === "F8") {
        e.preventDefault();
        void startClose();
      }
    }
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [navigate, startMovement, startClose]);

  return (
    <div className="flex h-full flex-col bg-background">
      <header className="shrink-0 border-b bg-white">
        <div className="flex items-center justify-between gap-4 px-5 pt-3 pb-2">
          <div className="flex min-w-0 items-center gap-3">
            <img src={LOGO_URL} alt="Kesto POS" className="size-10 rounded-xl" />
            <div className="min-w-0">
              <div className="text-[17px] font-semibold leading-tight">{PRODUCT_NAME}</div>
              <div className="flex min-w-0 items-center gap-1 text-xs">
                <span className="text-primary">{PRODUCT_WEB}</span>
                {storeName && (
                  <>
                    <span className="text-muted-foreground">·</span>
                    <button
                      type="button"
                      data-testid="store-name"
                      title="Editar datos de la tienda"
                      onClick={() => setStoreDialogOpen(true)}
                      className="max-w-[220px] truncate font-medium text-foreground hover:underline"
                    >
                      {storeName}
                    </button>
                  </>
                )}
              </div>
            </div>
          </div>
          <div className="flex h-10 items-center gap-4">
            <HeaderClock />
            <Separator orientation="vertical" className="h-8!" />
            {session ? (
              <div className="flex items-center gap-2" data-testid="cash-state">
                <span className="text-sm font-medium text-emerald-600">
                  Caja abierta{session.cashier_name ? ` · ${session.cashier_name}` : ""}
                </span>
                <Button
                  size="xs"
                  variant="outline"
                  className="text-emerald-700"
                  onClick={() => void startMovement("entry")}
                >
                  <Plus /> Entrada
                </Button>
                <Button
                  size="xs"
                  variant="outline"
                  className="text-red-600"
                  onClick={() => void startMovement("withdrawal")}
                >
                  <Minus /> Retiro
                </Button>
                <Button size="xs" variant="outline" onClick={() => void startClose()}>
                  <Receipt /> Corte
                </Button>
              </div>
            ) : (
              <div className="flex items-center gap-2" data-testid="cash-state">
                <span className="text-sm font-medium text-amber-600">
                  {sessionRead ? "Sin caja" : ""}
                </span>
                <Button
                  size="xs"
                  variant="outline"
                  disabled={!cashAvailable}
                  title={
                    cashAvailable ? undefined : "La caja aún no está disponible en esta versión"
                  }
                  onClick={() => setOpenCashOpen(true)}
                >
                  <ArrowDownToLine /> Abrir caja
                </Button>
              </div>
            )}
            <UserArea />
          </div>
        </div>
        <nav className="flex items-center gap-1 px-4 pb-2" aria-label="Secciones">
          {NAV_ITEMS.map((item, index) => {
            const active = item.key === view;
            return (
              <button
                key={item.key}
                type="button"
                data-view={item.key}
                aria-current={active ? "page" : undefined}
                onClick={() => void navigate(item.key)}
                className={cn(
                  "flex items-baseline gap-1.5 rounded-md px-3 py-1.5 text-sm font-medium transition-colors",
                  active
                    ? "bg-primary/10 text-primary"
                    : "text-muted-foreground hover:bg-accent hover:text-foreground",
                )}
              >
                {item.label}
                <span className="text-[10px] opacity-50">Ctrl+{index + 1}</span>
              </button>
            );
          })}
          <span className="ml-auto text-xs text-muted-foreground" data-testid="app-version">
            {version && `v${version}`}
          </span>
        </nav>
      </header>
      <main className="min-h-0 flex-1" data-testid="current-view" data-view={view}>
        <CurrentView view={view} onStoreUpdated={onStoreUpdated} sessionRead={sessionRead} />
      </main>
      <StoreInfoDialog
        open={storeDialogOpen}
        onClose={() => setStoreDialogOpen(false)}
        onSaved={onStoreUpdated}
      />
      <OpenCashDialog
        open={openCashOpen}
        signedInName={currentUser?.name ?? null}
        onClose={() => setOpenCashOpen(false)}
        onOpened={(opened) => {
          setSession(opened);
          setOpenCashOpen(false);
        }}
      />
      {session && (
        <CashMovementDialog
          open={movement.open}
          type={movement.kind}
          sessionId={session.id}
          onClose={() => setMovement((m) => ({ ...m, open: false }))}
          onSaved={() => undefined}
        />
      )}
      <CloseCashDialog
        open={closeCashOpen}
        sessionId={session?.id ?? null}
        onClose={() => setCloseCashOpen(false)}
        onClosed={() => {
          setCloseCashOpen(false);
          setSession(null);
          setOpenCashOpen(true);
        }}
      />
      <AuthorizationDialog />
      <Toaster />
    </div>
  );
}
