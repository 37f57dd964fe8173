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
import { settingsStore, useSettings } from "../shared/settings/settings-store";
import { cn } from "../shared/utils";
import { ManualQueueSteps } from "./manual-queue-steps";
import {
  createPrintQueue,
  printTestTicket,
  scanPrinters,
  type PrinterScanResult,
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
  portAfterScan,
  shownPorts,
  WIZARD_STEPS,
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

const toastError = (error: unknown) => toast.error(`Error: ${errorText(error)}`);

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
  const settings = useSettings();
  const [step, setStep] = React.useState<WizardStep>("connect");
  const [scan, setScan] = React.useState<PrinterScanResult | null>(null);
  const [scanning, setScanning] = React.useState(false);
  const [scanError, setScanError] = React.useState("");
  const [port, setPort] = React.useState<string | null>(null);
  const [name, setName] = React.useState(DEFAULT_QUEUE_NAME);
  const [creating, setCreating] = React.useState(false);
  const [createError, setCreateError] = React.useState("");
  const [printed, setPrinted] = React.useState(false);
  const [printing, setPrinting] = React.useState(false);
  const [testError, setTestError] = React.useState("");
  const [answeredNo, setAnsweredNo] = React.useState(false);
  const [showSerialParallel, setShowSerialParallel] = React.useState(false);

  React.useEffect(() => {
    if (!open) return;
    setStep("connect");
    setScanError("");
    setCreateError("");
    setPrinted(false);
    setTestError("");
    setAnsweredNo(false);
  }, [open]);

  const listed = listedPorts(scan);
  const usbPresent = listed.some((p) => p.kind === "usb");
  const serialParallelCount = listed.filter((p) => p.kind !== "usb").length;
  const shown = shownPorts(listed, showSerialParallel);
  const installed = installedQueues(scan, listed);
  const trimmedName = trimQueueName(name);
  const nameCheck = checkQueueName(name);
  const existing = existingQueue(scan, name);
  const stepNumber = WIZARD_STEPS.indexOf(step) + 1;

  async function runScan() {
    setScanning(true);
    setScanError("");
    try {
      const result = await scanPrinters();
      setScan(result);
      setName((current) => (trimQueueName(current) === "" ? result.default_name : current));
      setPort((current) => portAfterScan(result, current));
    } catch (error) {
      setScan(null);
      setScanError(errorText(error));
    } finally {
      setScanning(false);
    }
  }

  function goToPortAndScan() {
    setStep("port");
    void runScan();
  }

  async function adopt(queue: SystemPrinter) {
    try {
      await settingsStore.update({ printer_name: queue.name, printer_enabled: true });
      onConfigured();
      setStep("test");
    } catch (error) {
      toastError(error);
    }
  }

  async function create() {
    if (creating || port === null || nameCheck !== "ok") return;
    setCreating(true);
    setCreateError("");
    try {
      await createPrintQueue(trimmedName, port);
      // CUPS keeps the name an existing queue had, whatever letters were typed.
      const stored = existing?.name ?? trimmedName;
      await settingsStore.update({ printer_name: stored, printer_enabled: true });
      onConfigured();
      toast.success(`Se creó la cola «${stored}»`);
      setStep("test");
    } catch (error) {
      setCreateError(errorText(error));
    } finally {
      setCreating(false);
    }
  }

  async function testPrint() {
    if (printing) return;
    setPrinting(true);
    setTestError("");
    setAnsweredNo(false);
    try {
      await printTestTicket();
      setPrinted(true);
    } catch (error) {
      setPrinted(false);
      setTestError(errorText(error));
    } finally {
      setPrinting(false);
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
          {step === "connect" && (
            <NumberedList
              items={[
                <>
                  Conéctala con su cable USB a <strong>esta</strong> computadora y enciéndela. Debe
                  quedar una luz fija, sin parpadear.
                </>,
                "Ponle el rollo con el lado que imprime hacia afuera. Para saber cuál es, ráscalo con la uña: el lado que se pinta de gris es el bueno.",
                <>
                  Si la impresora trae un CD o un driver de la marca,{" "}
                  <strong>no hace falta instalarlo</strong>. La app le habla directo.
                </>,
                "Si tiene cajón de dinero, conéctalo a la impresora (no a la computadora). Se abre desde aquí mismo.",
              ]}
            />
          )}

          {step === "port" && (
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
                  El sistema no ve ninguna impresora USB. Revisa que el cable esté bien conectado y
                  la impresora encendida, prueba otro puerto USB de la computadora y vuelve a
                  buscar. Al reconocerla, aparece aquí con una dirección que empieza con usb://.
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
                          onClick={() => setPort(p.name)}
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
                            <Badge className="border-transparent bg-green-100 text-green-800">
                              Libre
                            </Badge>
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
                    ¿Cuál es? Normalmente el USB <strong>libre</strong>. Si no estás seguro,
                    desconecta la impresora, vuelve a buscar y fíjate cuál desaparece.
                  </p>
                  {usbPresent && serialParallelCount > 0 && (
                    <Button
                      type="button"
                      variant="link"
                      size="sm"
                      className="h-auto px-0"
                      onClick={() => setShowSerialParallel((v) => !v)}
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
                      <Button
                        type="button"
                        variant="outline"
                        size="sm"
                        onClick={() => void adopt(q)}
                      >
                        Usar esta
                      </Button>
                    </div>
                  ))}
                </div>
              )}
              <Button
                type="button"
                variant="outline"
                size="sm"
                disabled={scanning}
                onClick={() => void runScan()}
              >
                {scanning ? "Buscando…" : "Volver a buscar"}
              </Button>
            </>
          )}

          {step === "create" && (
            <>
              <div className="grid gap-2">
                <Label htmlFor="queue-name">Nombre de la cola</Label>
                <Input
                  id="queue-name"
                  value={name}
                  autoComplete="off"
                  spellCheck={false}
                  aria-invalid={nameCheck !== "ok"}
                  onChange={(e) => setName(e.target.value)}
                />
                {nameCheck !== "ok" ? (
                  <p className="text-sm text-destructive" data-testid="queue-name-hint">
                    {QUEUE_NAME_REFUSALS[nameCheck]}
                  </p>
                ) : (
                  existing && (
                    <p
                      className="break-all text-sm text-muted-foreground"
                      data-testid="queue-exists"
                    >
                      Ya existe una cola con ese nombre (en {existing.port || "otro puerto"}): se
                      actualiza para que imprima por {port}.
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
                <strong>contraseña de administrador</strong>: escríbela y acepta. Dar de alta
                impresoras le toca al administrador del equipo.
              </p>
              {createError && <ErrorBox testId="create-error">{createError}</ErrorBox>}
              <ManualQueueSteps port={port} name={trimmedName || DEFAULT_QUEUE_NAME} />
            </>
          )}

          {step === "test" && (
            <>
              <p className="min-w-0 truncate text-sm">
                Impresora:{" "}
                <strong data-testid="wizard-printer">{settings.printer_name ?? "—"}</strong>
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
                      onClick={() =>
                        void settingsStore.update({ printer_width: w }).catch(() => undefined)
                      }
                    >
                      {w} mm
                    </Button>
                  ))}
                </div>
                <p className="text-xs text-muted-foreground">
                  Mídelo con una regla sobre el rollo. Ante la duda, 58.
                </p>
              </div>
              <Button type="button" disabled={printing} onClick={() => void testPrint()}>
                {printed ? "Imprimir otra prueba" : "Imprimir prueba"}
              </Button>
              {testError && <ErrorBox testId="test-error">{testError}</ErrorBox>}
              {printed && !answeredNo && (
                <div className="space-y-2 rounded-md border bg-muted/40 px-3 py-3">
                  <p className="text-sm font-medium">¿Salió bien el ticket?</p>
                  <div className="flex gap-2">
                    <Button type="button" size="sm" onClick={done}>
                      Sí, quedó
                    </Button>
                    <Button
                      type="button"
                      size="sm"
                      variant="outline"
                      onClick={() => setAnsweredNo(true)}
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
                      <strong>No salió nada.</strong> Puede ser otro puerto: regresa al paso 2 y
                      elige el siguiente USB. Revisa también que tenga papel y la tapa bien cerrada.
                    </li>
                    <li>
                      <strong>Salió cortado o con renglones partidos.</strong> El ancho no
                      corresponde: cambia entre 58 y 80 mm y vuelve a probar.
                    </li>
                    <li>
                      <strong>Salieron símbolos raros en vez de acentos.</strong> La impresora no
                      usa la página de códigos estándar (CP850). Anótalo y avísanos con la marca y
                      modelo.
                    </li>
                    <li>
                      <strong>Salió en blanco.</strong> El rollo está al revés: voltéalo.
                    </li>
                  </ul>
                  <Button type="button" size="sm" variant="outline" onClick={goToPortAndScan}>
                    Regresar al paso 2
                  </Button>
                </div>
              )}
            </>
          )}
        </div>

        <DialogFooter className="sm:justify-between">
          {step === "connect" && (
            <Button type="button" className="sm:ml-auto" onClick={goToPortAndScan}>
              Ya está conectada
            </Button>
          )}
          {step === "port" && (
            <>
              <Button type="button" variant="ghost" onClick={() => setStep("connect")}>
                Atrás
              </Button>
              <Button
                type="button"
                disabled={port === null || scanning}
                onClick={() => setStep("create")}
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
                onClick={() => setStep("port")}
              >
                Atrás
              </Button>
              <Button
                type="button"
                disabled={creating || port === null || nameCheck !== "ok"}
                onClick={() => void create()}
              >
                {creating ? "Esperando al sistema…" : "Crear cola"}
              </Button>
            </>
          )}
          {step === "test" && (
            <Button
              type="button"
              variant="outline"
              className="sm:ml-auto"
              onClick={() => onOpenChange(false)}
            >
              Cerrar
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
