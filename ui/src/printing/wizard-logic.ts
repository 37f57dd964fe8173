// What the set-up wizard derives from a scan: the ports it offers, the one
// it proposes, the queues already installed on them and the queue a name
// would update.
import type { PrinterPort, PrinterScanResult, SystemPrinter } from "./printing-api";
import { trimQueueName } from "./queue-name";

export type WizardStep = "connect" | "port" | "create" | "test";
export const WIZARD_STEPS: readonly WizardStep[] = ["connect", "port", "create", "test"];

const KIND_ORDER: Record<string, number> = { usb: 0, serial: 1, parallel: 2, other: 3 };
const kindOrder = (kind: string) => KIND_ORDER[kind] ?? 3;

// The ports a receipt printer may be on (no network or other kinds), USB
// first, then serial, then parallel, each by name.
export function listedPorts(scan: PrinterScanResult | null): PrinterPort[] {
  if (!scan) return [];
  return scan.ports
    .filter((p) => p.kind !== "other")
    .sort((a, b) => kindOrder(a.kind) - kindOrder(b.kind) || a.name.localeCompare(b.name));
}

// Among the USB ports in the scan's order, the last free one; when every
// one is in use, the first; none without USB.
export function defaultPort(scan: PrinterScanResult): string | null {
  const usb = scan.ports.filter((p) => p.kind === "usb");
  const free = usb.filter((p) => p.used_by.length === 0);
  const lastFree = free[free.length - 1];
  if (lastFree) return lastFree.name;
  return usb[0]?.name ?? null;
}

// Serial and parallel ports show only on request while a USB port is there.
export function shownPorts(listed: PrinterPort[], showSerialParallel: boolean): PrinterPort[] {
  const usbPresent = listed.some((p) => p.kind === "usb");
  return showSerialParallel || !usbPresent ? listed : listed.filter((p) => p.kind === "usb");
}

// The scan's queues that print on a listed port, in the scan's order.
export function installedQueues(
  scan: PrinterScanResult | null,
  listed: PrinterPort[],
): SystemPrinter[] {
  if (!scan) return [];
  return scan.printers.filter((q) => listed.some((p) => p.used_by.includes(q.name)));
}

// The installed queue the name would update: CUPS compares names without
// regard to letter case.
export function existingQueue(
  scan: PrinterScanResult | null,
  name: string,
): SystemPrinter | undefined {
  const wanted = trimQueueName(name).toLowerCase();
  return scan?.printers.find((q) => q.name.toLowerCase() === wanted);
}

// The port the wizard keeps after a scan: the chosen one while it is still
// there, else the proposed one.
export function portAfterScan(scan: PrinterScanResult, chosen: string | null): string | null {
  if (chosen !== null && scan.ports.some((p) => p.name === chosen)) return chosen;
  return defaultPort(scan);
}
