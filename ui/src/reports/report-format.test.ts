import { describe, expect, it } from "vitest";
import { plainNumber } from "../shared/format";
import {
  detailMethodLabel,
  listMethodLabel,
  longDateTimeOrRaw,
  saleDialogName,
  saleListName,
  sessionDuration,
  shortDateOrRaw,
  signedDifference,
  timeOrEmpty,
  timeOrRaw,
} from "./report-format";

describe("a cash cut's difference", () => {
  it.each([
    { value: null, text: "—", tone: "none" },
    { value: 20, text: "+$20.00", tone: "positive" },
    { value: -12.5, text: "-$12.50", tone: "negative" },
    { value: 0, text: "$0.00", tone: "even" },
    { value: -0.001, text: "$0.00", tone: "even" },
  ])("$value reads $text", ({ value, text, tone }) => {
    expect(signedDifference(value)).toEqual({ text, tone });
  });
});

describe("how long a register stayed open", () => {
  it.each([
    { closed: "2026-12-17 08:45:00", shown: "45 min" },
    { closed: "2026-12-17 17:05:59", shown: "9h 5min" },
    { closed: "2026-12-17 08:00:30", shown: "0 min" },
    { closed: "2026-12-17 07:59:00", shown: "—" },
    { closed: "mañana", shown: "—" },
    { closed: null, shown: "En curso" },
  ])("closed at $closed: $shown", ({ closed, shown }) => {
    expect(sessionDuration("2026-12-17 08:00:00", closed)).toBe(shown);
  });
});

describe("the words of a sale", () => {
  it.each([
    ["cash", "Efectivo", "Efectivo"],
    ["transfer", "Transfer.", "Transferencia"],
    ["credit", "Fiado", "Fiado"],
    ["vales", "vales", "vales"],
  ])("%s", (code, list, detail) => {
    expect(listMethodLabel(code)).toBe(list);
    expect(detailMethodLabel(code)).toBe(detail);
  });

  it("a sale without folio is known by its id", () => {
    expect(saleListName({ id: 7, folio: null })).toBe("#7");
    expect(saleDialogName({ id: 7, folio: null })).toBe("Venta #7");
    expect(saleListName({ id: 7, folio: "V-20261217-0007" })).toBe("V-20261217-0007");
  });

  it("times that do not read as times are shown as they came, or left out beside a date", () => {
    expect(timeOrRaw("2026-12-17 00:05:00")).toBe("00:05");
    expect(timeOrRaw("ayer")).toBe("ayer");
    expect(timeOrEmpty("ayer")).toBe("");
    expect(shortDateOrRaw("ayer")).toBe("ayer");
    expect(longDateTimeOrRaw("ayer")).toBe("ayer");
    expect(longDateTimeOrRaw("2026-12-17 14:05:00")).toMatch(/17.*diciembre.*2026.*14:05/);
  });

  it.each([
    [2, "2"],
    [0.755, "0.755"],
    [0.1 + 0.2, "0.3"],
    [1.5, "1.5"],
  ])("the quantity %d reads %s", (value, text) => {
    expect(plainNumber(value)).toBe(text);
  });
});
