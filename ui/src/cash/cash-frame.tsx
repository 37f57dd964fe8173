// What the frame shows of the register: its state and buttons in the header,
// and its dialogs, both driven by the frame's one `useCashRegister`.
import { Minus, Plus, Receipt, Wallet } from "lucide-react";
import { Button } from "../shared/kit/button";
import { CashMovementDialog, CloseCashDialog, OpenCashDialog } from "./cash-dialogs";
import type { CashRegister } from "./cash-register";

// Below 1024 px (down to the window's smallest width) the register's
// buttons show their icon alone, their label in the tooltip.
function Label({ children }: { children: string }) {
  return <span className="hidden lg:inline">{children}</span>;
}

export function CashState({ register }: { register: CashRegister }) {
  const { session } = register;
  if (session) {
    const label = `Caja abierta${session.cashier_name ? ` · ${session.cashier_name}` : ""}`;
    // A long cashier's name is cut, whole in the tooltip: the header is one
    // line. The label starts at 130 px (the least the header reserves for
    // it) and grows into the header's spare room up to its whole text, so
    // the name is cut only where the room runs out. (Its box is the header
    // row's own item, so that the row's spare room reaches it.)
    return (
      <div className="contents" data-testid="cash-state">
        <span
          className="w-[130px] max-w-max grow truncate text-sm font-medium text-emerald-600"
          title={label}
          data-testid="cash-label"
        >
          {label}
        </span>
        <Button
          size="xs"
          variant="outline"
          className="text-emerald-700"
          title="Entrada"
          aria-label="Entrada"
          onClick={() => void register.startMovement("entry")}
        >
          <Plus /> <Label>Entrada</Label>
        </Button>
        <Button
          size="xs"
          variant="outline"
          className="text-red-600"
          title="Retiro"
          aria-label="Retiro"
          onClick={() => void register.startMovement("withdrawal")}
        >
          <Minus /> <Label>Retiro</Label>
        </Button>
        <Button
          size="xs"
          variant="outline"
          title="Corte"
          aria-label="Corte"
          onClick={() => void register.startClose()}
        >
          <Receipt /> <Label>Corte</Label>
        </Button>
      </div>
    );
  }
  return (
    <div className="flex items-center gap-2" data-testid="cash-state">
      <span className="whitespace-nowrap text-sm font-medium text-amber-600">
        {register.read ? "Sin caja" : ""}
      </span>
      <Button size="xs" variant="outline" onClick={register.showOpening}>
        <Wallet /> Abrir caja
      </Button>
    </div>
  );
}

export function CashDialogs({
  register,
  signedInName,
}: {
  register: CashRegister;
  signedInName: string | null;
}) {
  const { session, dialog } = register;
  return (
    <>
      <OpenCashDialog
        open={dialog === "open"}
        signedInName={signedInName}
        onClose={register.dismiss}
        onOpened={register.opened}
      />
      {session && (
        <CashMovementDialog
          open={dialog === "movement"}
          type={register.movement}
          sessionId={session.id}
          onClose={register.dismiss}
          onSaved={() => undefined}
        />
      )}
      <CloseCashDialog
        open={dialog === "close"}
        sessionId={session?.id ?? null}
        onClose={register.dismiss}
        onClosed={register.closed}
      />
    </>
  );
}
