// "Restaurar catálogo" of the backup tab: after a confirmation, brings the
// backed-up catalogue back and adds what is missing here.
//
// The back end's restore_catalog does not exist yet (it comes with the
// second part of the server exchange), so the tab shows this button disabled
// (`available` false). The day the command lands, the tab passes true and
// the command leaves shared/pending-commands.ts; nothing else changes.
import * as React from "react";
import { useConfirm } from "../shared/confirm";
import { Button } from "../shared/kit/button";
import { restoreToast } from "./backup-texts";
import { restoreCatalog } from "./sync-api";
import { toastDone, toastError } from "./sync-toasts";

export const RESTORE_NOT_YET = "Traer el catálogo del respaldo llega en una próxima versión.";

export function RestoreCatalogButton({
  available,
  onDone,
}: {
  available: boolean;
  // Reads the sync state again after a restore.
  onDone: () => void;
}) {
  const confirm = useConfirm();
  const [restoring, setRestoring] = React.useState(false);
  const running = React.useRef(false);

  async function restore() {
    if (running.current) return;
    const yes = await confirm({
      titulo: "¿Traer el catálogo del respaldo?",
      detalle:
        "Se baja el último catálogo respaldado y se agrega lo que aquí falte. Es para estrenar una computadora o recuperar una perdida, no algo que se hace por curiosidad.",
      confirmar: "Restaurar catálogo",
    });
    if (!yes || running.current) return;
    running.current = true;
    setRestoring(true);
    try {
      toastDone(restoreToast(await restoreCatalog()));
      onDone();
    } catch (error) {
      toastError(error);
    } finally {
      running.current = false;
      setRestoring(false);
    }
  }

  // A disabled button takes no pointer, so the reason sits on its wrapper.
  return (
    <span title={available ? undefined : RESTORE_NOT_YET} data-testid="restore-catalog">
      <Button variant="outline" disabled={!available || restoring} onClick={() => void restore()}>
        {restoring ? "Restaurando..." : "Restaurar catálogo"}
      </Button>
    </span>
  );
}
