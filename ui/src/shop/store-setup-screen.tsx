import * as React from "react";
import { Button } from "../shared/kit/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../shared/kit/card";
import { FormError } from "../shared/kit/form-error";
import { errorText } from "../shared/invoke";
import { useCommand } from "../shared/use-command";
import { cn } from "../shared/utils";
import { StoreFields } from "./store-fields";
import {
  EMPTY_STORE_FORM,
  NAME_REQUIRED,
  restoreCatalog,
  restoredMessage,
  saveStore,
  type RestoreResult,
  type StoreForm,
} from "./shop-api";

type Outcome = { ok: true; result: RestoreResult } | { ok: false; error: string };

function Page({ children }: { children: React.ReactNode }) {
  return (
    <div className="flex min-h-full items-center justify-center bg-gradient-to-br from-slate-50 via-blue-50 to-indigo-100 p-6">
      <Card className="w-full max-w-md shadow-xl">{children}</Card>
    </div>
  );
}

function Badge({ tone, children }: { tone: "primary" | "amber"; children: React.ReactNode }) {
  return (
    <div
      className={cn(
        "mx-auto mb-2 flex size-14 items-center justify-center rounded-2xl text-2xl font-bold text-white shadow-md",
        tone === "primary" ? "bg-primary" : "bg-amber-500",
      )}
    >
      {children}
    </div>
  );
}

// The first screen of a new installation: creates the shop profile and, when
// asked, brings the catalogue back from the server's last backup.
export function StoreSetupScreen({ onComplete }: { onComplete: () => void }) {
  const [form, setForm] = React.useState<StoreForm>(EMPTY_STORE_FORM);
  const [restore, setRestore] = React.useState(false);
  const [outcome, setOutcome] = React.useState<Outcome | null>(null);
  // The shop is created first; a failed restore after it is no failure of
  // the setup, and has a screen of its own.
  const saving = useCommand(async (store: StoreForm) => {
    await saveStore(store);
    if (!restore) {
      onComplete();
      return;
    }
    try {
      setOutcome({ ok: true, result: await restoreCatalog() });
    } catch (e) {
      setOutcome({ ok: false, error: errorText(e) });
    }
  });

  function submit(event: React.FormEvent) {
    event.preventDefault();
    if (saving.busy) return;
    if (form.name.trim() === "") {
      saving.fail(NAME_REQUIRED);
      return;
    }
    void saving.run({ ...form });
  }

  if (outcome) {
    return (
      <Page>
        <CardHeader className="text-center">
          <Badge tone={outcome.ok ? "primary" : "amber"}>{outcome.ok ? "✓" : "!"}</Badge>
          <CardTitle className="text-xl">
            {outcome.ok ? "Tu catálogo volvió" : "No se pudo restaurar"}
          </CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4">
          {outcome.ok ? (
            <p className="text-center text-sm">{restoredMessage(outcome.result)}</p>
          ) : (
            <div className="grid gap-2 text-sm">
              <p data-testid="restore-error" className="text-destructive">
                {outcome.error}
              </p>
              <p className="text-muted-foreground">
                Tu tienda ya quedó creada, así que puedes entrar y trabajar normal. Para volver a
                intentarlo, ve a Ajustes → Respaldo y usa «Restaurar catálogo».
              </p>
            </div>
          )}
          <Button size="lg" className="w-full" onClick={onComplete}>
            Comenzar a usar Kesto POS
          </Button>
        </CardContent>
      </Page>
    );
  }

  return (
    <Page>
      <CardHeader className="text-center">
        <Badge tone="primary">K</Badge>
        <CardTitle className="text-xl">Bienvenido a Kesto POS</CardTitle>
        <CardDescription>Configura los datos de tu tienda para comenzar</CardDescription>
      </CardHeader>
      <CardContent>
        <form className="grid gap-4" onSubmit={submit} noValidate>
          <StoreFields
            value={form}
            onChange={setForm}
            labels={{ address: "Direccion", phone: "Telefono" }}
            autoFocus
            placeholders
          />
          <label className="flex cursor-pointer gap-3 rounded-lg border p-3 text-sm">
            <input
              type="checkbox"
              name="restore"
              className="mt-0.5 size-4 accent-(--primary)"
              checked={restore}
              onChange={(e) => setRestore(e.target.checked)}
            />
            <span className="grid gap-1">
              <span className="font-medium">Ya usaba Kesto en otra computadora</span>
              <span className="text-muted-foreground">
                Traemos tu catálogo del último respaldo en cuanto se cree la tienda. Tus productos
                vuelven con su código y su precio; las ventas viejas se quedan en el respaldo.
              </span>
            </span>
          </label>
          <FormError>{saving.error}</FormError>
          <Button type="submit" size="lg" className="w-full" disabled={saving.busy}>
            {saving.busy
              ? restore
                ? "Restaurando tu catálogo..."
                : "Guardando..."
              : "Comenzar a usar Kesto POS"}
          </Button>
        </form>
      </CardContent>
    </Page>
  );
}
