// "Restaurar catálogo" of the backup tab: after a confirmation, brings the
// backed-up catalogue back and adds what is missing here.
import * as React from "react";
import { useConfirm } from "../shared/confirm";
import { Button } from "../shared/kit/button";
import { restoreToast } from "./backup-texts";
import { restoreCatalog } from "./catalog-restore";
import { toastDone, toastServerError } from "./sync-toasts";

export function RestoreCatalogButton({
  onDone,
}: {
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
      toastServerError(error);
    } finally {
      running.current = false;
      setRestoring(false);
    }
  }

  return (
    <Button variant="outline" disabled={restoring} onClick={() => void restore()}>
      {restoring ? "Restaurando..." : "Restaurar catálogo"}
    </Button>
  );
}
