import { describe, expect, it } from "vitest";
import { checkQueueName, trimQueueName, type QueueNameCheck } from "./queue-name";
import { hasUnsavedChanges, parseCopies, sampleLines } from "./panel-logic";
import {
  defaultPort,
  existingQueue,
  installedQueues,
  listedPorts,
  portAfterScan,
  shownPorts,
  WIZARD_START,
  wizardReducer,
  type WizardAction,
  type WizardState,
} from "./wizard-logic";
import type { PrinterPort, PrinterScanResult } from "./printing-api";
import { DEFAULT_SETTINGS } from "../shared/settings/settings-store";

const port = (name: string, kind: string, used_by: string[] = []): PrinterPort => ({
  name,
  description: "",
  kind,
  used_by,
});

const scanOf = (ports: PrinterPort[], printers: PrinterScanResult["printers"] = []) => ({
  ports,
  printers,
  generic_driver: true,
  default_name: "Kesto_Ticket",
});

describe("queue names", () => {
  it.each<[string, QueueNameCheck]>([
    ["Kesto_Ticket", "ok"],
    ["  Caja-1.58mm\u00a0", "ok"],
    ["Impresión_Ñandú", "ok"],
    ["Caja²½", "ok"],
    ["東京", "ok"],
    ["e\u0301", "ok"],
    ["a".repeat(60), "ok"],
    ["a".repeat(61), "length"],
    ["語".repeat(42), "ok"],
    ["語".repeat(43), "length"],
    ["語".repeat(60), "length"],
    ["Kesto Ticket", "characters"],
    ["Caja #1", "characters"],
    ["a/b", "characters"],
    ["a,b", "characters"],
    ["a'b", "characters"],
    ["🖨", "characters"],
    ["", "characters"],
    ["   ", "characters"],
    [".", "form"],
    ["..", "form"],
    [" ... ", "form"],
    ["-E", "form"],
    ["--help", "form"],
    ["-", "form"],
    ["-Caja 1", "characters"],
    ["-" + "a".repeat(60), "form"],
    [".Caja", "ok"],
    ["Caja-", "ok"],
    ["Caja..", "ok"],
    ["_", "ok"],
  ])("%j is %s", (name, check) => {
    expect(checkQueueName(name)).toBe(check);
  });

  it("trims Unicode white space at both ends only", () => {
    expect(trimQueueName("\u3000 Caja 1\u00a0\n")).toBe("Caja 1");
  });
});

describe("the wizard's ports", () => {
  const scan = scanOf(
    [
      port("COM1", "serial"),
      port("usb://B/2", "usb"),
      port("socket://10.0.0.5:9100", "other"),
      port("LPT1:", "parallel"),
      port("usb://A/1", "usb", ["Caja"]),
      port("usb://C/3", "usb"),
    ],
    [
      { name: "Caja", port: "usb://A/1", driver: "Local Raw Printer" },
      { name: "Red", port: "socket://10.0.0.5:9100", driver: "Local Raw Printer" },
    ],
  );

  it("lists USB, then serial, then parallel, never other kinds", () => {
    expect(listedPorts(scan).map((p) => p.name)).toEqual([
      "usb://A/1",
      "usb://B/2",
      "usb://C/3",
      "COM1",
      "LPT1:",
    ]);
    expect(listedPorts(null)).toEqual([]);
  });

  it.each<[string, PrinterPort[], string | null]>([
    ["the last free USB port", scan.ports, "usb://C/3"],
    [
      "the first USB port when all are in use",
      [port("B", "usb", ["x"]), port("A", "usb", ["y"])],
      "B",
    ],
    ["none without USB", [port("COM1", "serial"), port("LPT1:", "parallel")], null],
  ])("proposes %s", (_case, ports, expected) => {
    expect(defaultPort(scanOf(ports))).toBe(expected);
  });

  it("shows serial and parallel ports on request, or when there is no USB", () => {
    const listed = listedPorts(scan);
    expect(shownPorts(listed, false).map((p) => p.kind)).toEqual(["usb", "usb", "usb"]);
    expect(shownPorts(listed, true)).toHaveLength(5);
    const noUsb = listedPorts(scanOf([port("COM1", "serial"), port("LPT1:", "parallel")]));
    expect(shownPorts(noUsb, false)).toHaveLength(2);
  });

  it("offers the queues on listed ports and finds a queue by name in any letters", () => {
    expect(installedQueues(scan, listedPorts(scan)).map((q) => q.name)).toEqual(["Caja"]);
    expect(existingQueue(scan, "  cAJA ")?.name).toBe("Caja");
    expect(existingQueue(scan, "Caja2")).toBeUndefined();
  });

  it("keeps the chosen port while it is still there", () => {
    expect(portAfterScan(scan, "COM1")).toBe("COM1");
    expect(portAfterScan(scan, "usb://gone")).toBe("usb://C/3");
    expect(portAfterScan(scan, null)).toBe("usb://C/3");
  });
});

describe("the wizard's steps", () => {
  const first = scanOf([port("usb://A/1", "usb", ["Caja"]), port("usb://B/2", "usb")]);
  const second = scanOf([port("usb://A/1", "usb"), port("COM1", "serial")]);
  // One walk through the wizard: each action, and every field it changes
  // (the rest must stay as they were).
  const walk: [string, WizardAction, Partial<WizardState>][] = [
    ["the printer is connected", { type: "step", step: "port" }, { step: "port" }],
    ["a scan starts", { type: "scan-started" }, { scanning: true }],
    [
      "and fails",
      { type: "scan-failed", error: "CUPS no contesta" },
      {
        scanning: false,
        scanError: "CUPS no contesta",
      },
    ],
    [
      "a second scan clears the failure",
      { type: "scan-started" },
      {
        scanning: true,
        scanError: "",
      },
    ],
    [
      "and proposes the last free USB port",
      { type: "scanned", scan: first },
      {
        scanning: false,
        scan: first,
        port: "usb://B/2",
      },
    ],
    ["the busy port is chosen", { type: "port-chosen", port: "usb://A/1" }, { port: "usb://A/1" }],
    ["serial ports are shown", { type: "serial-parallel-toggled" }, { showSerialParallel: true }],
    ["a rescan keeps the chosen port", { type: "scanned", scan: second }, { scan: second }],
    ["next", { type: "step", step: "create" }, { step: "create" }],
    ["the name is emptied", { type: "name-typed", name: "  " }, { name: "  " }],
    ["back", { type: "step", step: "port" }, { step: "port" }],
    [
      "a rescan names an emptied queue",
      { type: "scanned", scan: first },
      {
        scan: first,
        name: "Kesto_Ticket",
      },
    ],
    ["next again", { type: "step", step: "create" }, { step: "create" }],
    ["the queue is asked for", { type: "create-started" }, { creating: true }],
    [
      "and refused",
      { type: "create-failed", error: "Sin permiso" },
      {
        creating: false,
        createError: "Sin permiso",
      },
    ],
    ["asked again", { type: "create-started" }, { creating: true, createError: "" }],
    ["and made", { type: "created" }, { creating: false, step: "test" }],
    ["a test ticket", { type: "test-started" }, { printing: true }],
    [
      "that fails",
      { type: "test-failed", error: "Sin papel" },
      {
        printing: false,
        testError: "Sin papel",
      },
    ],
    ["another", { type: "test-started" }, { printing: true, testError: "" }],
    ["that prints", { type: "test-printed" }, { printing: false, printed: true }],
    ["but came out wrong", { type: "answered-no" }, { answeredNo: true }],
    ["a new test asks again", { type: "test-started" }, { printing: true, answeredNo: false }],
    ["that prints", { type: "test-printed" }, { printing: false }],
    ["came out wrong again", { type: "answered-no" }, { answeredNo: true }],
    ["back to the ports", { type: "step", step: "port" }, { step: "port" }],
    [
      "a rescan fails and forgets the scan",
      { type: "scan-failed", error: "x" },
      {
        scan: null,
        scanError: "x",
      },
    ],
    [
      "closed and opened again: the first step, no messages",
      { type: "opened" },
      {
        step: "connect",
        scanError: "",
        printed: false,
        answeredNo: false,
      },
    ],
    ["an installed queue is adopted", { type: "adopted" }, { step: "test" }],
  ];

  it("moves each field only as its action says", () => {
    let state = WIZARD_START;
    for (const [what, action, changes] of walk) {
      const next = wizardReducer(state, action);
      expect({ what, state: next }).toEqual({ what, state: { ...state, ...changes } });
      state = next;
    }
  });
});

describe("the printer tab", () => {
  it.each<[string, number]>([
    ["0", 1],
    ["", 1],
    ["abc", 1],
    ["-3", 1],
    ["1", 1],
    ["2.7", 2],
    ["2,7", 2],
    [" 3 ", 3],
    ["5", 5],
    ["9", 5],
    ["1e3", 5],
    ["Infinity", 5],
  ])("copies %j are saved as %i", (text, copies) => {
    expect(parseCopies(text)).toBe(copies);
  });

  it("has unsaved changes only when a trimmed text or the copies differ", () => {
    const stored = { ...DEFAULT_SETTINGS, printer_header: "Hola", printer_copies: 2 };
    expect(hasUnsavedChanges({ header: " Hola ", footer: "", copies: "2" }, stored)).toBe(false);
    expect(hasUnsavedChanges({ header: "Hola!", footer: "", copies: "2" }, stored)).toBe(true);
    expect(hasUnsavedChanges({ header: "Hola", footer: "  ", copies: "2" }, stored)).toBe(false);
    expect(hasUnsavedChanges({ header: "Hola", footer: "", copies: "02" }, stored)).toBe(true);
  });

  it("finds the footer lines between the last separator and the thanks", () => {
    const sep = "-".repeat(32);
    const text = [
      "Mi tienda",
      sep,
      "TOTAL",
      sep,
      "No hay cambios",
      "",
      "Vuelva pronto",
      "     Gracias por su compra",
      "  ",
    ].join("\n");
    const { lines, footer } = sampleLines(text);
    expect(lines).toHaveLength(8);
    expect([...footer]).toEqual([4, 6]);
    expect([
      ...sampleLines(["Sin pie", sep, "   Gracias por su compra"].join("\n")).footer,
    ]).toEqual([]);
    expect([...sampleLines(["Arriba", "   Gracias por su compra"].join("\n")).footer]).toEqual([0]);
    expect([...sampleLines(["Sin agradecimiento", "Pie"].join("\n")).footer]).toEqual([]);
  });
});
