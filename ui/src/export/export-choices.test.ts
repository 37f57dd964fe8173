import { describe, expect, it } from "vitest";
import {
  EXPORT_PRESETS,
  exportedName,
  formatCount,
  periodProblem,
  toggleGroup,
} from "./export-choices";

describe("the export's periods", () => {
  it("on 15 March 2025", () => {
    const now = new Date(2025, 2, 15, 9, 0);
    expect(EXPORT_PRESETS.map((p) => [p.label, p.range(now)])).toEqual([
      ["Hoy", { from: "2025-03-15", to: "2025-03-15" }],
      ["Últimos 7 días", { from: "2025-03-09", to: "2025-03-15" }],
      ["Este mes", { from: "2025-03-01", to: "2025-03-15" }],
      ["Mes pasado", { from: "2025-02-01", to: "2025-02-28" }],
      ["Últimos 3 meses", { from: "2024-12-16", to: "2025-03-15" }],
    ]);
  });

  it.each([
    [{ from: "2025-03-01", to: "2025-03-01" }, null],
    [{ from: "2025-04-01", to: "2025-03-31" }, "reversed"],
    [{ from: "", to: "2025-03-31" }, "empty"],
    [{ from: "2025-03-01", to: "" }, "empty"],
  ])("%o: %s", (period, problem) => {
    expect(periodProblem(period)).toBe(problem);
  });
});

describe("the groups", () => {
  it("unticking takes the key out; ticking puts it at the end", () => {
    const all = ["ventas", "caja", "compras", "clientes", "inventario"];
    const without = toggleGroup(all, "caja");
    expect(without).toEqual(["ventas", "compras", "clientes", "inventario"]);
    expect(toggleGroup(without, "caja")).toEqual([
      "ventas",
      "compras",
      "clientes",
      "inventario",
      "caja",
    ]);
  });
});

describe("the result", () => {
  it("counts with the thousands of es-MX", () => {
    expect(formatCount(1235)).toBe("1,235");
    expect(formatCount(1234567)).toBe("1,234,567");
  });

  it.each([
    ["/home/lupe/Descargas/Kesto - Reporte 2025-03-07.xlsx", "Kesto - Reporte 2025-03-07.xlsx"],
    ["C:\\Users\\Lupe\\Downloads\\Kesto - Reporte 2025-03-07", "Kesto - Reporte 2025-03-07"],
    ["Kesto - Reporte 2025-03-07 (2).xlsx", "Kesto - Reporte 2025-03-07 (2).xlsx"],
  ])("%s is named %s", (path, name) => {
    expect(exportedName(path)).toBe(name);
  });
});
