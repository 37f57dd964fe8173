// The set-up wizard's state and how each step, answer and failure moves it
// (`wizardReducer`), and what it derives from a scan: the ports it offers,
// the one it proposes, the queues already installed on them and the queue a
// name would update. The dialog draws the state and runs the calls; nothing
// here waits for the system.
import type { PrinterPort, PrinterScanResult, SystemPrinter } from "./printing-api";
import { DEFAULT_QUEUE_NAME, trimQueueName } from "./queue-name";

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

export type WizardState = {
  step: WizardStep;
  scan: PrinterScanResult | null;
  scanning: boolean;
  scanError: string;
  port: string | null;
  name: string;
  showSerialParallel: boolean;
  creating: boolean;
  createError: string;
  printing: boolean;
  // A test ticket went out: the wizard asks whether it came out well.
  printed: boolean;
  testError: string;
  // "No" to that question: the wizard lists what may have gone wrong.
  answeredNo: boolean;
};

export const WIZARD_START: WizardState = {
  step: "connect",
  scan: null,
  scanning: false,
  scanError: "",
  port: null,
  name: DEFAULT_QUEUE_NAME,
  showSerialParallel: false,
  creating: false,
  createError: "",
  printing: false,
  printed: false,
  testError: "",
  answeredNo: false,
};

export type WizardAction =
  // Each opening starts at the first step with the messages cleared; the
  // scan, the port, the name and the serial/parallel switch stay.
  | { type: "opened" }
  | { type: "step"; step: WizardStep }
  | { type: "scan-started" }
  | { type: "scanned"; scan: PrinterScanResult }
  | { type: "scan-failed"; error: string }
  | { type: "port-chosen"; port: string }
  | { type: "name-typed"; name: string }
  | { type: "serial-parallel-toggled" }
  | { type: "create-started" }
  | { type: "create-failed"; error: string }
  // The queue is made and stored as the chosen printer.
  | { type: "created" }
  // An installed queue is now the chosen printer.
  | { type: "adopted" }
  | { type: "test-started" }
  | { type: "test-printed" }
  | { type: "test-failed"; error: string }
  | { type: "answered-no" };

export function wizardReducer(state: WizardState, action: WizardAction): WizardState {
  switch (action.type) {
    case "opened":
      return {
        ...state,
        step: "connect",
        scanError: "",
        createError: "",
        printed: false,
        testError: "",
        answeredNo: false,
      };
    case "step":
      return { ...state, step: action.step };
    case "scan-started":
      return { ...state, scanning: true, scanError: "" };
    case "scanned":
      return {
        ...state,
        scanning: false,
        scan: action.scan,
        // An emptied name field takes the name the system proposes.
        name: trimQueueName(state.name) === "" ? action.scan.default_name : state.name,
        port: portAfterScan(action.scan, state.port),
      };
    case "scan-failed":
      return { ...state, scanning: false, scan: null, scanError: action.error };
    case "port-chosen":
      return { ...state, port: action.port };
    case "name-typed":
      return { ...state, name: action.name };
    case "serial-parallel-toggled":
      return { ...state, showSerialParallel: !state.showSerialParallel };
    case "create-started":
      return { ...state, creating: true, createError: "" };
    case "create-failed":
      return { ...state, creating: false, createError: action.error };
    case "created":
      return { ...state, creating: false, step: "test" };
    case "adopted":
      return { ...state, step: "test" };
    case "test-started":
      return { ...state, printing: true, testError: "", answeredNo: false };
    case "test-printed":
      return { ...state, printing: false, printed: true };
    case "test-failed":
      return { ...state, printing: false, printed: false, testError: action.error };
    case "answered-no":
      return { ...state, answeredNo: true };
  }
}
