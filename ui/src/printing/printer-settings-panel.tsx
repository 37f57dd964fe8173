// The "Impresora" tab of the settings view: printing on or off, the queue,
// the paper width, the texts above and below every ticket, the copies, the
// automatic print and drawer after a sale, a test print, the drawer, the
// last sale's ticket, and the set-up wizard.
//
// The switches, the queue and the width are saved at once; the two texts
// and the copies with "Guardar cambios". Whenever the stored texts or copies
// change (a save, or any other update of the settings), the fields go back
// to the stored values.
import * as React from "react";
import { toast } from "sonner";
import { Button } from "../shared/kit/button";
import { Input, Label, Textarea } from "../shared/kit/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { Switch } from "../shared/kit/switch";
import { errorText } from "../shared/invoke";
import { toastError } from "../shared/toast-error";
import { ReadFailed } from "../shared/list-parts";
import { useRead } from "../shared/use-read";
import { settingsStore, useSettings, type AppSettings } from "../shared/settings/settings-store";
import {
  hasUnsavedChanges,
  parseCopies,
  storedTexts,
  trimmedOrNull,
  type TicketTexts,
} from "./panel-logic";
import { PrinterSetupWizard } from "./printer-setup-wizard";
import { lastTicketPreview, listPrinters, openCashDrawer, printTestTicket } from "./printing-api";
import { SampleTicketPreview } from "./sample-ticket-preview";

// The selector's value for "no printer": CUPS takes no space in a name, and
// no name begins with a NUL.
const NO_PRINTER = "\u0000sin impresora";

function save(partial: Partial<AppSettings>) {
  return settingsStore.update(partial).then(() => undefined, toastError);
}

function SwitchRow({
  id,
  label,
  hint,
  checked,
  onChange,
}: {
  id: string;
  label: string;
  hint: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <div className="flex items-start justify-between gap-4">
      <div>
        <Label htmlFor={id}>{label}</Label>
        <p className="mt-1 text-sm text-muted-foreground">{hint}</p>
      </div>
      <Switch id={id} data-testid={id} checked={checked} onCheckedChange={onChange} />
    </div>
  );
}

export function PrinterSettingsPanel() {
  const settings = useSettings();
  // A failed read of the system's printers stays said, with its retry: an
  // empty list would tell the owner that no printer is installed.
  const printerList = useRead(() => listPrinters(), []);
  const printers = printerList.data ?? [];
  const [texts, setTexts] = React.useState<TicketTexts>(() => storedTexts(settings));
  const [saving, setSaving] = React.useState(false);
  const [lastTicket, setLastTicket] = React.useState<string | null>(null);
  const [message, setMessage] = React.useState("");
  const [loadingLast, setLoadingLast] = React.useState(false);
  const [wizardOpen, setWizardOpen] = React.useState(false);

  const reloadPrinters = printerList.reload;

  const { printer_header, printer_footer, printer_copies } = settings;
  React.useEffect(() => {
    setTexts({
      header: printer_header ?? "",
      footer: printer_footer ?? "",
      copies: String(printer_copies),
    });
  }, [printer_header, printer_footer, printer_copies]);

  const unsaved = hasUnsavedChanges(texts, settings);
  const chosen = settings.printer_name;

  async function saveTexts() {
    if (saving) return;
    setSaving(true);
    try {
      await settingsStore.update({
        printer_header: trimmedOrNull(texts.header),
        printer_footer: trimmedOrNull(texts.footer),
        printer_copies: parseCopies(texts.copies),
      });
      // The copies field shows what was kept even when the number stayed.
      setTexts(storedTexts(settingsStore.current));
      toast.success("Ajustes de impresión guardados");
    } catch (error) {
      toastError(error);
    } finally {
      setSaving(false);
    }
  }

  async function showLastTicket() {
    setLoadingLast(true);
    setMessage("");
    try {
      const text = await lastTicketPreview();
      setLastTicket(text);
      if (text === null) setMessage("Todavía no hay ventas que mostrar.");
    } catch (error) {
      setLastTicket(null);
      setMessage(errorText(error));
    } finally {
      setLoadingLast(false);
    }
  }

  function choosePrinter(value: string) {
    if (value === NO_PRINTER) void save({ printer_name: null, printer_enabled: false });
    else void save({ printer_name: value, printer_enabled: true });
  }

  return (
    <section className="max-w-[56rem] space-y-6 p-6" data-testid="printer-panel">
      <div className="flex items-start justify-between gap-6">
        <div>
          <h2 className="text-lg font-semibold">Impresora de tickets</h2>
          <p className="mt-1 text-sm text-muted-foreground">
            Apagado, la venta se cobra igual: simplemente no sale papel.
          </p>
        </div>
        <Switch
          aria-label="Imprimir tickets"
          data-testid="printer-enabled"
          checked={settings.printer_enabled}
          onCheckedChange={(on) => void save({ printer_enabled: on })}
        />
      </div>

      {!settings.printer_enabled && (
        <p
          className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800"
          data-testid="printing-off-note"
        >
          La impresión está apagada: nada de lo de abajo surte efecto y las ventas se cobran sin
          ticket. Enciende el interruptor de arriba.
        </p>
      )}

      <div className="flex items-center justify-between gap-4 rounded-lg border bg-primary/5 px-4 py-3">
        <div className="min-w-0">
          <p className="text-sm font-semibold">
            {chosen ? "¿Cambiaste de impresora?" : "¿Primera vez con la impresora?"}
          </p>
          <p className="text-sm text-muted-foreground">
            Te llevamos paso a paso: detectar el puerto, crear la cola en el sistema e imprimir una
            prueba.
          </p>
        </div>
        <Button
          type="button"
          variant={chosen ? "outline" : "default"}
          data-testid="open-wizard"
          onClick={() => setWizardOpen(true)}
        >
          Configurar paso a paso
        </Button>
      </div>

      <div className="grid gap-6 md:grid-cols-2">
        <div className="grid min-w-0 content-start gap-2">
          <Label htmlFor="printer-select">Impresora</Label>
          <Select value={chosen ?? NO_PRINTER} onValueChange={choosePrinter}>
            <SelectTrigger
              id="printer-select"
              // The value's own span shrinks, so a long name ends in an
              // ellipsis before the arrow.
              className="w-full min-w-0 [&>span]:min-w-0 [&>span]:flex-1 [&>span]:truncate [&>span]:text-left"
              data-testid="printer-select"
            >
              <SelectValue>{chosen ?? "Sin impresora"}</SelectValue>
            </SelectTrigger>
            <SelectContent position="popper" className="max-w-[min(28rem,90vw)]">
              <SelectItem value={NO_PRINTER}>Sin impresora</SelectItem>
              {printers.map((p) => (
                <SelectItem key={p} value={p} className="break-all">
                  {p}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          {printerList.error !== null ? (
            <ReadFailed
              title="No se pudo leer la lista de impresoras"
              error={printerList.error}
              onRetry={reloadPrinters}
              testId="printers-failed"
            />
          ) : (
            printerList.data?.length === 0 && (
              <p className="text-sm text-muted-foreground" data-testid="no-printers">
                El sistema no reporta ninguna impresora instalada. Usa «Configurar paso a paso».
              </p>
            )
          )}
        </div>
        <div className="grid min-w-0 content-start gap-2">
          <Label>Ancho del papel</Label>
          <div className="flex gap-2">
            {[58, 80].map((w) => (
              <Button
                key={w}
                type="button"
                variant={settings.printer_width === w ? "default" : "outline"}
                aria-pressed={settings.printer_width === w}
                data-testid={`width-${w}`}
                onClick={() => void save({ printer_width: w })}
              >
                {w} mm
              </Button>
            ))}
          </div>
          <p className="text-sm text-muted-foreground" data-testid="width-hint">
            {settings.printer_width === 58 ? "32" : "48"} caracteres por renglón. Mídelo con una
            regla sobre el rollo, no por el modelo: si le pones 80{"\u00a0"}mm a un rollo de 58 los
            renglones se parten y los importes se desalinean.
          </p>
        </div>
      </div>

      <div className="space-y-4 border-t pt-5">
        <div>
          <h3 className="text-base font-semibold">Qué dice tu ticket</h3>
          <p className="text-sm text-muted-foreground">
            Arriba van el nombre y los datos de tu tienda; abajo, tu pie.
          </p>
        </div>
        <div className="grid gap-6 md:grid-cols-2">
          <div className="grid min-w-0 content-start gap-4">
            <div className="grid gap-2">
              <Label htmlFor="printer-header">Tu encabezado</Label>
              <Textarea
                id="printer-header"
                rows={2}
                className="min-h-0 resize-none"
                placeholder="Va arriba del ticket, debajo del nombre de la tienda"
                value={texts.header}
                onChange={(e) => setTexts({ ...texts, header: e.target.value })}
              />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="printer-footer">Tu pie del ticket</Label>
              <Textarea
                id="printer-footer"
                rows={2}
                className="min-h-0 resize-none"
                placeholder="Ej: No hay cambios sin ticket. ¡Vuelva pronto!"
                value={texts.footer}
                onChange={(e) => setTexts({ ...texts, footer: e.target.value })}
              />
              <p className="text-xs text-muted-foreground">
                Sale al final del ticket, antes del «Gracias por su compra».
              </p>
            </div>
            <div className="flex flex-wrap items-end gap-3">
              <div className="grid gap-2">
                <Label htmlFor="printer-copies">Copias por venta</Label>
                <Input
                  id="printer-copies"
                  type="number"
                  min={1}
                  max={5}
                  step={1}
                  className="w-20"
                  value={texts.copies}
                  onChange={(e) => setTexts({ ...texts, copies: e.target.value })}
                />
              </div>
              <Button type="button" disabled={saving} onClick={() => void saveTexts()}>
                {saving ? "Guardando..." : "Guardar cambios"}
              </Button>
              {unsaved && (
                <span className="pb-2 text-sm text-amber-700" data-testid="unsaved">
                  Tienes cambios sin guardar
                </span>
              )}
            </div>
          </div>
          <SampleTicketPreview
            header={texts.header}
            footer={texts.footer}
            width={settings.printer_width}
          />
        </div>
      </div>

      <div className="space-y-4 border-t pt-5">
        <SwitchRow
          id="printer-auto-print"
          label="Imprimir solo al cobrar"
          hint="El ticket sale sin que nadie lo pida al terminar la venta."
          checked={settings.printer_auto_print}
          onChange={(on) => void save({ printer_auto_print: on })}
        />
        <SwitchRow
          id="printer-open-drawer"
          label="Abrir el cajón de dinero al cobrar"
          hint="Solo si el cajón está conectado a la impresora."
          checked={settings.printer_open_drawer}
          onChange={(on) => void save({ printer_open_drawer: on })}
        />
      </div>

      <div className="space-y-3 border-t pt-5">
        <div className="flex flex-wrap gap-2">
          <Button
            type="button"
            variant="outline"
            onClick={() =>
              printTestTicket().then(
                () => toast.success("Se mandó el ticket de prueba"),
                (error) => toast.error(`Error al imprimir: ${errorText(error)}`),
              )
            }
          >
            Imprimir prueba
          </Button>
          <Button
            type="button"
            variant="outline"
            onClick={() =>
              openCashDrawer().then(
                () => toast.success("Cajón abierto"),
                (error) => toast.error(`Error al abrir el cajón: ${errorText(error)}`),
              )
            }
          >
            Abrir cajón
          </Button>
          <Button
            type="button"
            variant="outline"
            disabled={loadingLast}
            onClick={() => void showLastTicket()}
          >
            {loadingLast ? "Cargando..." : "Ver último ticket"}
          </Button>
        </div>
        {message && (
          <p className="break-words text-sm text-muted-foreground" data-testid="printer-message">
            {message}
          </p>
        )}
        {lastTicket !== null && (
          <div className="space-y-2" data-testid="last-ticket">
            <p className="text-sm font-medium">Vista previa del último ticket</p>
            <pre className="max-h-96 overflow-auto rounded-md bg-muted/50 p-3 font-mono text-[11px] leading-tight">
              {lastTicket}
            </pre>
          </div>
        )}
      </div>

      <PrinterSetupWizard
        open={wizardOpen}
        onOpenChange={setWizardOpen}
        onConfigured={reloadPrinters}
      />
    </section>
  );
}
