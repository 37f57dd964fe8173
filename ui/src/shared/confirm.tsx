// The one shared confirm dialog. `useConfirm()` gives a function that opens
// it and resolves true (confirmed) or false (cancel, Escape, outside click).
// Only one request is open at a time: a second request settles the first as
// cancelled before it takes the dialog, so no caller is left waiting forever.
import * as React from "react";
import { Button } from "./kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "./kit/dialog";

export type ConfirmRequest = {
  titulo: string;
  detalle?: string;
  confirmar?: string;
  cancelar?: string;
  destructivo?: boolean;
};

type ConfirmFn = (request: ConfirmRequest) => Promise<boolean>;

const ConfirmContext = React.createContext<ConfirmFn | null>(null);

type Pending = { request: ConfirmRequest; settle: (answer: boolean) => void };

export function ConfirmProvider({ children }: { children: React.ReactNode }) {
  const [pending, setPending] = React.useState<Pending | null>(null);
  const pendingRef = React.useRef<Pending | null>(null);

  const settle = React.useCallback((answer: boolean) => {
    const current = pendingRef.current;
    if (!current) return;
    pendingRef.current = null;
    setPending(null);
    current.settle(answer);
  }, []);

  const confirm = React.useCallback<ConfirmFn>(
    (request) =>
      new Promise<boolean>((resolve) => {
        pendingRef.current?.settle(false);
        const next = { request, settle: resolve };
        pendingRef.current = next;
        setPending(next);
      }),
    [],
  );

  const request = pending?.request;
  return (
    <ConfirmContext.Provider value={confirm}>
      {children}
      <Dialog open={pending !== null} onOpenChange={(open) => !open && settle(false)}>
        {request && (
          <DialogContent
            showCloseButton={false}
            className="sm:max-w-md"
            {...(request.detalle ? {} : { "aria-describedby": undefined })}
          >
            <DialogHeader>
              <DialogTitle>{request.titulo}</DialogTitle>
              {request.detalle && <DialogDescription>{request.detalle}</DialogDescription>}
            </DialogHeader>
            <DialogFooter>
              <Button variant="outline" onClick={() => settle(false)}>
                {request.cancelar ?? "Cancelar"}
              </Button>
              <Button
                autoFocus
                variant={request.destructivo ? "destructive" : "default"}
                onClick={() => settle(true)}
              >
                {request.confirmar ?? "Continuar"}
              </Button>
            </DialogFooter>
          </DialogContent>
        )}
      </Dialog>
    </ConfirmContext.Provider>
  );
}

export function useConfirm(): ConfirmFn {
  const confirm = React.useContext(ConfirmContext);
  if (!confirm) throw new Error("useConfirm necesita <ConfirmProvider> por encima.");
  return confirm;
}
