import * as React from "react";
import { Separator } from "../shared/kit/separator";
import { Toaster } from "../shared/toaster";
import { toastError } from "../shared/toast-error";
import { HeaderClock } from "../shared/frame/header-clock";
import { getVersion } from "../shared/app-version";
import { LOGO_URL, PRODUCT_NAME, PRODUCT_WEB } from "../shared/identity";
import { cn } from "../shared/utils";
import type { OpenSessionRead } from "../cash/cash-api";
import { CashDialogs, CashState } from "../cash/cash-frame";
import { useCashKeys, useCashRegister } from "../cash/cash-register";
import { SaleScreen } from "../sales/sale-screen";
import { ServerStatusIndicator } from "../sync/public";
import { requestAuthorization } from "../users/access";
import { AuthorizationDialog } from "../users/authorization-dialog";
import { useAutoLock } from "../users/auto-lock";
import { UserArea } from "../users/user-area";
import { useCurrentUser } from "../users/session";
import { cartStore } from "../sales/cart-store";
import { readTodaySalesAhead } from "../reports/today-read";
import { warmAnswerWorker } from "../shared/answer-client";
import type { EarlyRead } from "./first-reads";
import { NAV_ITEMS, type ViewKey } from "./nav";
import { ViewPlaceholder } from "./view-placeholder";
import { AfterFirstFrame } from "../shared/after-first-frame";

// Not drawn by the first frame: loaded once it is painted.
const StoreInfoDialog = React.lazy(() =>
  import("../shop/store-info-dialog").then((m) => ({ default: m.StoreInfoDialog })),
);

// The views other than the point of sale are scripts of their own, loaded
// the first time each is opened: the start reads, compiles and runs only
// what the first screen draws. A view is shown once its script is in (a few
// milliseconds from memory), so it draws at once, with nothing standing in
// for it meanwhile.
const VIEW_SCRIPTS = {
  catalog: () => import("../catalog/products-screen"),
  suppliers: () => import("../suppliers/suppliers-screen"),
  purchases: () => import("../purchases/purchases-screen"),
  reports: () => import("../reports/reports-screen"),
  customers: () => import("../customers/customers-screen"),
  settings: () => import("../settings/settings-screen"),
};
type ViewScripts = {
  [K in keyof typeof VIEW_SCRIPTS]?: Awaited<ReturnType<(typeof VIEW_SCRIPTS)[K]>>;
};
const loadedViews: ViewScripts = {};

// A view whose first read is long asks for it as soon as the view is asked
// for (and allowed), not once its script has loaded and it has mounted: the
// view's panel takes that read when it mounts.
const READS_AHEAD: Partial<Record<ViewKey, () => void>> = {
  reports: readTodaySalesAhead,
};

// "Reportes" is made ready at the first quiet moment after the start: its
// script loaded and the worker that reads a busy day's answer started and
// warmed, so that opening it waits for neither. Not sooner than the back
// end's own report warmer, so that the point of sale's start keeps the
// machine to itself.
const PREPARE_AFTER_MS = 5000;

function whenIdle(run: () => void) {
  if (typeof requestIdleCallback === "function") requestIdleCallback(run, { timeout: 1000 });
  else run();
}

function prepareReports() {
  loadView("reports").catch(() => {
    // Tried again, with its failure shown, when the view is opened.
  });
  warmAnswerWorker();
}

async function loadView(key: ViewKey) {
  if (key === "pos" || loadedViews[key]) return;
  (loadedViews as Record<string, unknown>)[key] = await VIEW_SCRIPTS[key]();
}

function CurrentView({
  view,
  onStoreUpdated,
  sessionRead,
  registerDialogOpen,
}: {
  view: ViewKey;
  onStoreUpdated: () => void;
  sessionRead: boolean;
  registerDialogOpen: boolean;
}) {
  const views = loadedViews;
  if (view === "settings" && views.settings)
    return <views.settings.SettingsScreen onStoreUpdated={onStoreUpdated} />;
  if (view === "pos")
    return <SaleScreen sessionLoaded={sessionRead} frameDialogOpen={registerDialogOpen} />;
  if (view === "catalog" && views.catalog) return <views.catalog.ProductsScreen />;
  if (view === "customers" && views.customers) return <views.customers.CustomersScreen />;
  if (view === "reports" && views.reports) return <views.reports.ReportsScreen />;
  if (view === "suppliers" && views.suppliers) return <views.suppliers.SuppliersScreen />;
  if (view === "purchases" && views.purchases) return <views.purchases.PurchasesScreen />;
  const item = NAV_ITEMS.find((i) => i.key === view);
  return <ViewPlaceholder title={item?.label ?? ""} />;
}

// The main layout: header with the shop, server, clock and cash state, the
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
  const register = useCashRegister({
    known: first?.settled?.ok ? first.settled.value : undefined,
    pending: first?.promise,
  });
  const [view, setView] = React.useState<ViewKey>("pos");
  const viewNow = React.useRef(view);
  viewNow.current = view;
  const [version, setVersion] = React.useState("");
  const [storeDialogOpen, setStoreDialogOpen] = React.useState(false);
  // A sale in progress counts as activity: the lock waits for the cart.
  useAutoLock(() => cartStore.items.length > 0);
  const currentUser = useCurrentUser();
  // The register's keys belong to the other views: the point of sale has its own.
  useCashKeys(register, view !== "pos");

  React.useEffect(() => {
    let live = true;
    getVersion().then(
      (v) => live && setVersion(typeof v === "string" ? v : ""),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  // Only the latest request changes the view: a view asked for while
  // another's script or authorisation is still on its way wins.
  const latest = React.useRef(0);
  const navigate = React.useCallback(async (key: ViewKey) => {
    const item = NAV_ITEMS.find((i) => i.key === key);
    if (!item) return;
    const request = ++latest.current;
    if (item.permission) {
      try {
        await requestAuthorization(item.permission);
      } catch {
        return;
      }
    }
    // Asked for again while shown: the view keeps what it read.
    if (viewNow.current !== key) READS_AHEAD[key]?.();
    try {
      await loadView(key);
    } catch (error) {
      // The view's script did not load: the key or the button says so
      // instead of doing nothing.
      toastError(error);
      return;
    }
    if (request === latest.current) setView(key);
  }, []);

  React.useEffect(() => {
    const timer = setTimeout(() => whenIdle(prepareReports), PREPARE_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);

  React.useEffect(() => {
    function onKey(e: KeyboardEvent) {
      if (e.ctrlKey && !e.shiftKey && !e.altKey && /^[1-7]$/.test(e.key)) {
        e.preventDefault();
        const item = NAV_ITEMS[Number(e.key) - 1];
        if (item) void navigate(item.key);
      }
    }
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [navigate]);

  return (
    <div className="flex h-full flex-col bg-background">
      <header className="shrink-0 border-b bg-white">
        <div className="flex items-center justify-between gap-4 px-5 pt-3 pb-2">
          <div className="flex min-w-0 items-center gap-3">
            <img src={LOGO_URL} alt="Kesto POS" className="size-10 shrink-0 rounded-xl" />
            <div className="min-w-0">
              <div className="truncate text-[17px] font-semibold leading-tight">{PRODUCT_NAME}</div>
              {/* Below 1280 px the web address gives its room to the shop's name,
                  which never shrinks to nothing. */}
              <div className="flex min-w-0 items-center gap-1 text-xs">
                <span
                  className={cn("whitespace-nowrap text-primary", storeName && "hidden xl:inline")}
                >
                  {PRODUCT_WEB}
                </span>
                {storeName && (
                  <>
                    <span className="hidden text-muted-foreground xl:inline">·</span>
                    <button
                      type="button"
                      data-testid="store-name"
                      title={`${storeName}\nEditar datos de la tienda`}
                      onClick={() => setStoreDialogOpen(true)}
                      className="min-w-12 max-w-[220px] truncate font-medium text-foreground hover:underline"
                    >
                      {storeName}
                    </button>
                  </>
                )}
              </div>
            </div>
          </div>
          {/* The room the shop's side leaves goes to this side, where the
              register's label (the cashier's name) takes what it needs. When
              room is short that label narrows first, down to its floor; then
              the shop's side gives way: the clock, the register and the user
              keep their room down to the window's smallest width. */}
          <div
            className="flex h-10 flex-1 items-center justify-end gap-3 whitespace-nowrap"
            data-testid="header-right"
          >
            <ServerStatusIndicator />
            <Separator orientation="vertical" className="h-8!" />
            <HeaderClock />
            <Separator orientation="vertical" className="h-8!" />
            <CashState register={register} />
            <UserArea />
          </div>
        </div>
        {/* One line down to the window's smallest width: the buttons narrow
            below 1024 px, and a row that still does not fit (larger system
            fonts) scrolls rather than wraps. */}
        <nav
          className="flex items-center gap-0.5 overflow-x-auto px-4 pb-2 whitespace-nowrap lg:gap-1"
          aria-label="Secciones"
        >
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
                  "flex shrink-0 items-baseline gap-1.5 rounded-md px-2 py-1.5 text-sm font-medium transition-colors lg:px-3",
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
          <span className="ml-auto pl-2 text-xs text-muted-foreground" data-testid="app-version">
            {version && `v${version}`}
          </span>
        </nav>
      </header>
      <main className="min-h-0 flex-1" data-testid="current-view" data-view={view}>
        <CurrentView
          view={view}
          onStoreUpdated={onStoreUpdated}
          sessionRead={register.read}
          registerDialogOpen={register.dialog !== null}
        />
      </main>
      <AfterFirstFrame now={storeDialogOpen}>
        <StoreInfoDialog
          open={storeDialogOpen}
          onClose={() => setStoreDialogOpen(false)}
          onSaved={onStoreUpdated}
        />
      </AfterFirstFrame>
      <CashDialogs register={register} signedInName={currentUser?.name ?? null} />
      <AuthorizationDialog />
      <Toaster />
    </div>
  );
}
