// The printer set-up wizard: from a receipt printer just out of its box to a
// printed test ticket, in four steps (connect, port, create, test). It finds
// the printer with a scan, makes a raw queue for it (or adopts one already
// installed), stores the queue as the chosen printer and prints a test.
//
// The dialog stays mounted while closed: the scan, the chosen port, the
// queue name and the serial/parallel switch survive closing and opening it
// again; each opening starts at the first step with the messages cleared.
import * as React from "react";
import { toast } from "sonner";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Input, Label } from "../shared/kit/input";
import { errorText } from "../shared/invoke";
import { toastError } from "../shared/toast-error";
import { settingsStore, useSettings } from "../shared/settings/settings-store";
import { cn } from "../shared/utils";
import { ManualQueueSteps } from "./manual-queue-steps";
import {
  createPrintQueue,
  printTestTicket,
  scanPrinters,
  type SystemPrinter,
} from "./printing-api";
import {
  checkQueueName,
  DEFAULT_QUEUE_NAME,
  QUEUE_NAME_FORM,
  QUEUE_NAME_HINT,
  QUEUE_NAME_TOO_LONG,
  trimQueueName,
  type QueueNameCheck,
} from "./queue-name";
import {
  existingQueue,
  installedQueues,
  listedPorts,
  shownPorts,
  WIZARD_START,
  WIZARD_STEPS,
  wizardReducer,
  type WizardAction,
  type WizardState,
  type WizardStep,
} from "./wizard-logic";

const STEP_TEXT: Record<WizardStep, { title: string; description: string }> = {
  connect: {
    title: "Conecta la impresora",
    description: "Antes de empezar, que la impresora esté lista del lado físico.",
  },
  port: {
    title: "¿Dónde está conectada?",
    description:
      "El sistema reconoce la impresora por el cable y le da una dirección (usb://…) para imprimir.",
  },
  create: {
    title: "Crear la cola de impresión",
    description:
      "La app le pide a CUPS, el servicio de impresión del sistema, una cola «Raw» que pasa los tickets tal cual: no hay que bajar nada de la marca.",
  },
  test: {
    title: "Imprime una prueba",
    description: "Si sale el ticket de prueba completo y con acentos, quedó lista.",
  },
};

// What the name field says under a name it refuses.
const QUEUE_NAME_REFUSALS: Record<Exclude<QueueNameCheck, "ok">, string> = {
  characters: QUEUE_NAME_HINT,
  form: QUEUE_NAME_FORM,
  length: QUEUE_NAME_TOO_LONG,
};

function ErrorBox({ children, testId }: { children: React.ReactNode; testId?: string }) {
  return (
    <p
      role="alert"
      data-testid={testId}
      className="break-words rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800"
    >
      {children}
    </p>
  );
}

function NumberedList({ items }: { items: React.ReactNode[] }) {
  return (
    <ol className="space-y-3 text-sm">
      {items.map((item, i) => (
        <li key={i} className="flex gap-3">
          <span className="flex size-6 shrink-0 items-center justify-center rounded-full bg-primary/10 text-xs font-semibold text-primary">
            {i + 1}
          </span>
          <span className="pt-0.5">{item}</span>
        </li>
      ))}
    </ol>
  );
}

export function PrinterSetupWizard({
  open,
  onOpenChange,
  onConfigured,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  // A queue was created or adopted and is now the chosen printer.
  onConfigured: () => void;
}) {
  const [state, dispatch] = React.useReducer(wizardReducer, WIZARD_START);
  const { step, port, creating, printing } = state;

  React.useEffect(() => {
    if (open) dispatch({ type: "opened" });
  }, [open]);

  const stepNumber = WIZARD_STEPS.indexOf(step) + 1;

  async function runScan() {
    dispatch({ type: "scan-started" });
    try {
      dispatch({ type: "scanned", scan: await scanPrinters() });
    } catch (error) {
      dispatch({ type: "scan-failed", error: errorText(error) });
    }
  }

  function goToPortAndScan() {
    dispatch({ type: "step", step: "port" });
    void runScan();
  }

  async function adopt(queue: SystemPrinter) {
    try {
      await settingsStore.update({ printer_name: queue.name, printer_enabled: true });
      onConfigured();
      dispatch({ type: "adopted" });
    } catch (error) {
      toastError(error);
    }
  }

  async function create() {
    if (creating || port === null || checkQueueName(state.name) !== "ok") return;
    const name = trimQueueName(state.name);
    // CUPS keeps the name an existing queue had, whatever letters were typed.
    const stored = existingQueue(state.scan, state.name)?.name ?? name;
    dispatch({ type: "create-started" });
    try {
      await createPrintQueue(name, port);
      await settingsStore.update({ printer_name: stored, printer_enabled: true });
      onConfigured();
      toast.success(`Se creó la cola «${stored}»`);
      dispatch({ type: "created" });
    } catch (error) {
      dispatch({ type: "create-failed", error: errorText(error) });
    }
  }

  async function testPrint() {
    if (printing) return;
    dispatch({ type: "test-started" });
    try {
      await printTestTicket();
      dispatch({ type: "test-printed" });
    } catch (error) {
      dispatch({ type: "test-failed", error: errorText(error) });
    }
  }

  function done() {
    toast.success("Impresora lista");
    onOpenChange(false);
  }

  const text = STEP_TEXT[step];
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-h-[90vh] overflow-y-auto sm:max-w-[32rem]"
        data-testid="printer-wizard"
        data-step={step}
      >
        <DialogHeader>
          <div className="flex gap-1 pr-6" aria-hidden="true">
            {WIZARD_STEPS.map((s, i) => (
              <span
                key={s}
                className={cn(
                  "h-1.5 flex-1 rounded-full",
                  i < stepNumber ? "bg-primary" : "bg-muted",
                )}
              />
            ))}
          </div>
          <p className="text-xs font-medium text-muted-foreground">
            Paso {stepNumber} de {WIZARD_STEPS.length}
          </p>
          <DialogTitle>{text.title}</DialogTitle>
          <DialogDescription>{text.description}</DialogDescription>
        </DialogHeader>

        <div className="min-w-0 space-y-4">
          {step === "connect" && <ConnectStep />}
          {step === "port" && (
            <PortStep
              state={state}
              dispatch={dispatch}
              onRescan={() => void runScan()}
              onAdopt={(queue) => void adopt(queue)}
            />
          )}
          {step === "create" && <CreateStep state={state} dispatch={dispatch} />}
          {step === "test" && (
            <TestStep
              state={state}
              dispatch={dispatch}
              onPrint={() => void testPrint()}
              onDone={done}
              onBack={goToPortAndScan}
            />
          )}
        </div>

        <DialogFooter className="sm:justify-between">
          <WizardButtons
            state={state}
            dispatch={dispatch}
            onConnected={goToPortAndScan}
            onCreate={() => void create()}
            onClose={() => onOpenChange(false)}
          />
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

type StepProps = { state: WizardState; dispatch: React.Dispatch<WizardAction> };

function ConnectStep() {
  return (
    <NumberedList
      items={[
        <>
          Conéctala con su cable USB a <strong>esta</strong> computadora y enciéndela. Debe quedar
          una luz fija, sin parpadear.
        </>,
        "Ponle el rollo con el lado que imprime hacia afuera. Para saber cuál es, ráscalo con la uña: el lado que se pinta de gris es el bueno.",
        <>
          Si la impresora trae un CD o un driver de la marca,{" "}
          <strong>no hace falta instalarlo</strong>. La app le habla directo.
        </>,
        "Si tiene cajón de dinero, conéctalo a la impresora (no a la computadora). Se abre desde aquí mismo.",
      ]}
    />
  );
}

function PortStep({
  state,
  dispatch,
  onRescan,
  onAdopt,
}: StepProps & { onRescan: () => void; onAdopt: (queue: SystemPrinter) => void }) {
  const { scan, scanning, scanError, port, showSerialParallel } = state;
  const listed = listedPorts(scan);
  const usbPresent = listed.some((p) => p.kind === "usb");
  const serialParallelCount = listed.filter((p) => p.kind !== "usb").length;
  const shown = shownPorts(listed, showSerialParallel);
  const installed = installedQueues(scan, listed);
  return (
    <>
      {scanning && !scan && (
        <p className="text-sm text-muted-foreground">Buscando puertos e impresoras…</p>
      )}
      {scanError && <ErrorBox testId="scan-error">{scanError}</ErrorBox>}
      {scan && !usbPresent && (
        <p
          className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800"
          data-testid="no-usb"
        >
          El sistema no ve ninguna impresora USB. Revisa que el cable esté bien conectado y la
          impresora encendida, prueba otro puerto USB de la computadora y vuelve a buscar. Al
          reconocerla, aparece aquí con una dirección que empieza con usb://.
        </p>
      )}
      {shown.length > 0 && (
        <div className="space-y-2">
          <div role="radiogroup" aria-label="Puerto de la impresora" className="grid gap-2">
            {shown.map((p) => {
              const chosen = p.name === port;
              return (
                <button
                  key={p.name}
                  type="button"
                  role="radio"
                  aria-checked={chosen}
                  data-testid="wizard-port"
                  data-port={p.name}
                  onClick={() => dispatch({ type: "port-chosen", port: p.name })}
                  className={cn(
                    "flex w-full min-w-0 items-center gap-3 rounded-md border px-3 py-2 text-left",
                    chosen ? "border-primary bg-primary/5" : "hover:bg-accent",
                  )}
                >
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-medium">
                      {p.description || "Puerto de impresora"}
                    </span>
                    <span className="block truncate font-mono text-xs text-muted-foreground">
                      {p.name}
                    </span>
                  </span>
                  {p.used_by.length === 0 ? (
                    <Badge className="border-transparent bg-green-100 text-green-800">Libre</Badge>
                  ) : (
                    <Badge variant="secondary" className="block max-w-[45%] truncate">
                      La usa: {p.used_by.join(", ")}
                    </Badge>
                  )}
                </button>
              );
            })}
          </div>
          <p className="text-xs text-muted-foreground">
            ¿Cuál es? Normalmente el USB <strong>libre</strong>. Si no estás seguro, desconecta la
            impresora, vuelve a buscar y fíjate cuál desaparece.
          </p>
          {usbPresent && serialParallelCount > 0 && (
            <Button
              type="button"
              variant="link"
              size="sm"
              className="h-auto px-0"
              onClick={() => dispatch({ type: "serial-parallel-toggled" })}
            >
              {showSerialParallel
                ? "Ocultar puertos serie y paralelo"
                : `Mi impresora va por puerto serie o paralelo (${serialParallelCount} ${
                    serialParallelCount === 1 ? "puerto" : "puertos"
                  })`}
            </Button>
          )}
        </div>
      )}
      {installed.length > 0 && (
        <div className="space-y-2 border-t pt-3">
          <p className="text-sm font-medium">¿Ya está instalada? Úsala tal cual:</p>
          {installed.map((q) => (
            <div key={q.name} className="flex min-w-0 items-center gap-3">
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{q.name}</p>
                <p className="truncate text-xs text-muted-foreground">
                  {q.port} · {q.driver}
                </p>
              </div>
              <Button type="button" variant="outline" size="sm" onClick={() => onAdopt(q)}>
                Usar esta
              </Button>
            </div>
          ))}
        </div>
      )}
      <Button type="button" variant="outline" size="sm" disabled={scanning} onClick={onRescan}>
        {scanning ? "Buscando…" : "Volver a buscar"}
      </Button>
    </>
  );
}

function CreateStep({ state, dispatch }: StepProps) {
  const { scan, port, name, createError } = state;
  const trimmedName = trimQueueName(name);
  const nameCheck = checkQueueName(name);
  const existing = existingQueue(scan, name);
  return (
    <>
      <div className="grid gap-2">
        <Label htmlFor="queue-name">Nombre de la cola</Label>
        <Input
          id="queue-name"
          value={name}
          autoComplete="off"
          spellCheck={false}
          aria-invalid={nameCheck !== "ok"}
          onChange={(e) => dispatch({ type: "name-typed", name: e.target.value })}
        />
        {nameCheck !== "ok" ? (
          <p className="text-sm text-destructive" data-testid="queue-name-hint">
            {QUEUE_NAME_REFUSALS[nameCheck]}
          </p>
        ) : (
          existing && (
            <p className="break-all text-sm text-muted-foreground" data-testid="queue-exists">
              Ya existe una cola con ese nombre (en {existing.port || "otro puerto"}): se actualiza
              para que imprima por {port}.
            </p>
          )
        )}
      </div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
        <dt className="text-muted-foreground">Puerto</dt>
        <dd className="min-w-0 break-all font-mono text-xs leading-5">{port}</dd>
        <dt className="text-muted-foreground">Driver</dt>
        <dd>
          Raw, sin driver{" "}
          <span className="text-muted-foreground">
            ({scan?.generic_driver ? "ya viene con CUPS" : "CUPS no lo ofrece"})
          </span>
        </dd>
      </dl>
      <p className="text-sm text-muted-foreground">
        Al tocar <strong>Crear cola</strong>, el sistema puede pedir la{" "}
        <strong>contraseña de administrador</strong>: escríbela y acepta. Dar de alta impresoras le
        toca al administrador del equipo.
      </p>
      {createError && <ErrorBox testId="create-error">{createError}</ErrorBox>}
      <ManualQueueSteps port={port} name={trimmedName || DEFAULT_QUEUE_NAME} />
    </>
  );
}

function TestStep({
  state,
  dispatch,
  onPrint,
  onDone,
  onBack,
}: StepProps & { onPrint: () => void; onDone: () => void; onBack: () => void }) {
  const settings = useSettings();
  const { printing, printed, testError, answeredNo } = state;
  return (
    <>
      <p className="min-w-0 truncate text-sm">
        Impresora: <strong data-testid="wizard-printer">{settings.printer_name ?? "—"}</strong>
      </p>
      <div className="space-y-2">
        <p className="text-sm font-medium">Ancho del rollo</p>
        <div className="flex gap-2">
          {[58, 80].map((w) => (
            <Button
              key={w}
              type="button"
              size="sm"
              variant={settings.printer_width === w ? "default" : "outline"}
              aria-pressed={settings.printer_width === w}
              onClick={() => void settingsStore.update({ printer_width: w }).catch(() => undefined)}
            >
              {w} mm
            </Button>
          ))}
        </div>
        <p className="text-xs text-muted-foreground">
          Mídelo con una regla sobre el rollo. Ante la duda, 58.
        </p>
      </div>
      <Button type="button" disabled={printing} onClick={onPrint}>
        {printed ? "Imprimir otra prueba" : "Imprimir prueba"}
      </Button>
      {testError && <ErrorBox testId="test-error">{testError}</ErrorBox>}
      {printed && !answeredNo && (
        <div className="space-y-2 rounded-md border bg-muted/40 px-3 py-3">
          <p className="text-sm font-medium">¿Salió bien el ticket?</p>
          <div className="flex gap-2">
            <Button type="button" size="sm" onClick={onDone}>
              Sí, quedó
            </Button>
            <Button
              type="button"
              size="sm"
              variant="outline"
              onClick={() => dispatch({ type: "answered-no" })}
            >
              No
            </Button>
          </div>
        </div>
      )}
      {answeredNo && (
        <div className="space-y-3">
          <ul className="space-y-2 text-sm">
            <li>
              <strong>No salió nada.</strong> Puede ser otro puerto: regresa al paso 2 y elige el
              siguiente USB. Revisa también que tenga papel y la tapa bien cerrada.
            </li>
            <li>
              <strong>Salió cortado o con renglones partidos.</strong> El ancho no corresponde:
              cambia entre 58 y 80 mm y vuelve a probar.
            </li>
            <li>
              <strong>Salieron símbolos raros en vez de acentos.</strong> La impresora no usa la
              página de códigos estándar (CP850). Anótalo y avísanos con la marca y modelo.
            </li>
            <li>
              <strong>Salió en blanco.</strong> El rollo está al revés: voltéalo.
            </li>
          </ul>
          <Button type="button" size="sm" variant="outline" onClick={onBack}>
            Regresar al paso 2
          </Button>
        </div>
      )}
    </>
  );
}

function WizardButtons({
  state,
  dispatch,
  onConnected,
  onCreate,
  onClose,
}: StepProps & { onConnected: () => void; onCreate: () => void; onClose: () => void }) {
  const { step, port, scanning, creating, name } = state;
  const nameCheck = checkQueueName(name);
  return (
    <>
      {step === "connect" && (
        <Button type="button" className="sm:ml-auto" onClick={onConnected}>
          Ya está conectada
        </Button>
      )}
      {step === "port" && (
        <>
          <Button
            type="button"
            variant="ghost"
            onClick={() => dispatch({ type: "step", step: "connect" })}
          >
            Atrás
          </Button>
          <Button
            type="button"
            disabled={port === null || scanning}
            onClick={() => dispatch({ type: "step", step: "create" })}
          >
            Siguiente
          </Button>
        </>
      )}
      {step === "create" && (
        <>
          <Button
            type="button"
            variant="ghost"
            disabled={creating}
            onClick={() => dispatch({ type: "step", step: "port" })}
          >
            Atrás
          </Button>
          <Button
            type="button"
            disabled={creating || port === null || nameCheck !== "ok"}
            onClick={onCreate}
          >
            {creating ? "Esperando al sistema…" : "Crear cola"}
          </Button>
        </>
      )}
      {step === "test" && (
        <Button type="button" variant="outline" className="sm:ml-auto" onClick={onClose}>
          Cerrar
        </Button>
      )}
    </>
  );
}
