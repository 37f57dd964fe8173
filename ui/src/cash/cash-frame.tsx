// What the frame shows of the register: its state and buttons in the header,
// and its dialogs, both driven by the frame's one `useCashRegister`.
import { ArrowDownToLine, Minus, Plus, Receipt } from "lucide-react";
import { Button } from "../shared/kit/button";
import { CashMovementDialog, CloseCashDialog, OpenCashDialog } from "./cash-dialogs";
import type { CashRegister } from "./cash-register";

export function CashState({ register }: { register: CashRegister }) {
  const { session } = register;
  if (session) {
    const label = `Caja abierta${session.cashier_name ? ` · ${session.cashier_name}` : ""}`;
    // A long cashier's name is cut, whole in the tooltip: the header is one line.
    return (
      <div className="flex items-center gap-2" data-testid="cash-state">
        <span className="max-w-[150px] truncate text-sm font-medium text-emerald-600" title={label}>
          {label}
        </span>
        <Button
          size="xs"
          variant="outline"
          className="text-emerald-700"
          onClick={() => void register.startMovement("entry")}
        >
          <Plus /> Entrada
        </Button>
        <Button
          size="xs"
          variant="outline"
          className="text-red-600"
          onClick={() => void register.startMovement("withdrawal")}
        >
          <Minus /> Retiro
        </Button>
        <Button size="xs" variant="outline" onClick={() => void register.startClose()}>
          <Receipt /> Corte
        </Button>
      </div>
    );
  }
  return (
    <div className="flex items-center gap-2" data-testid="cash-state">
      <span className="text-sm font-medium text-amber-600">{register.read ? "Sin caja" : ""}</span>
      <Button
        size="xs"
        variant="outline"
        disabled={!register.available}
        title={register.available ? undefined : "La caja aún no está disponible en esta versión"}
        onClick={register.showOpening}
      >
        <ArrowDownToLine /> Abrir caja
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
