import * as React from "react";
import { CheckCircle2, Printer } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../shared/kit/dialog";
import { errorText } from "../shared/invoke";
import { formatMoney } from "../shared/format";
import { useSettings } from "../shared/settings/settings-store";
import { printSaleTicket, type CreateSaleResult } from "./sales-api";
import { typesCharacter } from "./scanner-keys";

// The finished sale: folio, total and change, with the ticket printed by
// itself when the settings ask for it.
//
// The next customer is often scanned while it is still open. Such a key is
// not this dialog's: it is handed to `onTypeAhead` (the screen closes the
// dialog and puts the key in its search box), so neither the digits nor the
// scanner's Enter are lost. A plain Enter or Space still presses the focused
// button ("Nueva venta").
//
// The focus never leaves the dialog's buttons: the print button is not
// disabled while it prints (that would drop the focus to nothing, and Enter
// with it) but ignores presses, and once the ticket is out the focus goes to
// "Nueva venta", the next step.
export function SaleCompleteDialog({
  open,
  onClose,
  result,
  onTypeAhead,
}: {
  open: boolean;
  onClose: () => void;
  result: CreateSaleResult | null;
  onTypeAhead?: (key: string) => void;
}) {
  const settings = useSettings();
  const auto = settings.printer_enabled && settings.printer_auto_print;
  const [printing, setPrinting] = React.useState(false);
  const [message, setMessage] = React.useState("");
  // The sale whose answers still count; a closed dialog ignores late ones.
  const current = React.useRef<number | null>(null);
  const autoDone = React.useRef<number | null>(null);
  const inFlight = React.useRef<number | null>(null);
  const newSale = React.useRef<HTMLButtonElement>(null);
  const printButton = React.useRef<HTMLButtonElement>(null);

  const print = React.useCallback(
    async (saleId: number) => {
      // A second Enter on the button while this sale's ticket prints.
      if (inFlight.current === saleId) return;
      inFlight.current = saleId;
      setMessage("");
      setPrinting(true);
      try {
        await printSaleTicket(saleId, settings.printer_copies);
        if (current.current === saleId) setMessage("Ticket impreso");
      } catch (err) {
        if (current.current === saleId) setMessage(`No se pudo imprimir: ${errorText(err)}`);
      } finally {
        if (inFlight.current === saleId) inFlight.current = null;
        if (current.current === saleId) {
          setPrinting(false);
          const active = document.activeElement;
          if (active === printButton.current || active === document.body) newSale.current?.focus();
        }
      }
    },
    [settings.printer_copies],
  );

  React.useEffect(() => {
    current.current = open && result ? result.id : null;
    if (!open || !result) {
      setMessage("");
      setPrinting(false);
      return;
    }
    if (auto && autoDone.current !== result.id) {
      autoDone.current = result.id;
      void print(result.id);
    }
  }, [open, result, auto, print]);

  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent
        className="sm:max-w-sm"
        data-testid="sale-complete"
        onKeyDown={(e) => {
          if (!onTypeAhead || !typesCharacter(e)) return;
          e.preventDefault();
          onTypeAhead(e.key);
        }}
      >
        <div className="flex flex-col items-center gap-2 text-center">
          <CheckCircle2 className="size-14 text-emerald-500" />
          <DialogTitle className="text-xl">Venta completada</DialogTitle>
          <DialogDescription data-testid="sale-folio">
            Folio: {result?.folio ?? ""}
          </DialogDescription>
        </div>
        {result && (
          <div className="grid gap-1 rounded-lg bg-muted/60 p-4">
            <div className="flex justify-between text-lg">
              <span>Total</span>
              <span className="font-bold tabular-nums" data-testid="sale-total">
                {formatMoney(result.total)}
              </span>
            </div>
            {result.change_given !== null && result.change_given > 0 && (
              <div className="flex justify-between text-lg text-emerald-700">
                <span>Cambio</span>
                <span className="font-bold tabular-nums" data-testid="sale-change">
                  {formatMoney(result.change_given)}
                </span>
              </div>
            )}
          </div>
        )}
        {message && (
          <p className="text-center text-sm text-muted-foreground" data-testid="print-message">
            {message}
          </p>
        )}
        <div className="grid grid-cols-2 gap-2">
          <Button ref={newSale} onClick={onClose} autoFocus>
            Nueva venta
          </Button>
          <Button
            ref={printButton}
            variant="outline"
            aria-disabled={printing || undefined}
            className="aria-disabled:opacity-50"
            disabled={!result}
            onClick={() => result && void print(result.id)}
          >
            <Printer />
            {printing ? "Imprimiendo..." : auto ? "Imprimir otra vez" : "Imprimir ticket"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
