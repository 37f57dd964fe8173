// How to make the same queue by hand, on the CUPS administration page: for
// when the wizard cannot (no administrator at hand, an unusual printer).
// The page speaks the browser's language, so its buttons are named in
// Spanish with the English beside them.
export function ManualQueueSteps({ port, name }: { port: string | null; name: string }) {
  return (
    <details className="rounded-md border px-3 py-2 text-sm" data-testid="manual-queue-steps">
      <summary className="cursor-pointer font-medium">Prefiero hacerlo a mano</summary>
      <ol className="mt-2 list-decimal space-y-1.5 pl-5 text-muted-foreground">
        <li>
          Abre en el navegador <strong>localhost:631/admin</strong> (la página de administración de
          CUPS) y toca <strong>Añadir impresora</strong> (Add Printer). Te pide el usuario y la
          contraseña del administrador del equipo.
        </li>
        <li>
          En <strong>Impresoras locales</strong> (Local Printers) elige la tuya; en la página
          siguiente su conexión debe ser <strong className="break-all">{port ?? "usb://…"}</strong>{" "}
          → Continuar.
        </li>
        <li>
          Nombre: <strong className="break-all">{name}</strong>. Deja <strong>sin marcar</strong>{" "}
          «Compartir esta impresora» → Continuar.
        </li>
        <li>
          Marca <strong>Raw</strong>, modelo <strong>Raw Queue</strong> → Añadir impresora. No hace
          falta el driver de la marca.
        </li>
        <li>
          En <strong>Políticas</strong> (Policies), pon la política de error en{" "}
          <strong>abort-job</strong> y guarda: así un ticket no sale horas después si la impresora
          estaba apagada.
        </li>
        <li>
          Vuelve aquí, regresa al paso 2 y toca <strong>Usar esta</strong> junto a la impresora
          nueva.
        </li>
      </ol>
    </details>
  );
}
