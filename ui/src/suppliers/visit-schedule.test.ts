import { describe, expect, it } from "vitest";
import {
  describeVisitSchedule,
  parseVisitSchedule,
  todayForSchedule,
  visitDaysText,
  wholeNumberOr,
} from "./visit-schedule";

describe("describeVisitSchedule", () => {
  it.each([
    [null, ""],
    ['{"type":"weekly","days":[1]}', "Cada Lunes"],
    ['{"type":"weekly","days":[1,3,5]}', "Lunes, Miércoles y Viernes"],
    // Sunday is day 0, so it comes first.
    ['{"type":"weekly","days":[6,0]}', "Domingo y Sábado"],
    ['{"type":"weekly","days":[5,1]}', "Lunes y Viernes"],
    ['{"type":"weekly","days":[]}', ""],
    ['{"type":"biweekly","day":2,"start_date":"2025-03-04"}', "Cada 2 semanas el Martes"],
    ['{"type":"monthly","day":15}', "Día 15 de cada mes"],
    ['{"type":"interval","every_days":10,"start_date":"2025-03-04"}', "Cada 10 días"],
    ['{"type":"yearly","day":1}', ""],
    ['{"type":""}', ""],
    ['{"days":[1]}', ""],
    ["Lunes y jueves", ""],
    ["[1,2]", ""],
    ["null", ""],
    // Stored by hand with a missing or odd field: it describes nothing
    // rather than "Día undefined de cada mes".
    ['{"type":"monthly"}', ""],
    ['{"type":"biweekly","day":9}', ""],
    ['{"type":"weekly","days":"1,3"}', ""],
  ])("%s reads %j", (stored, description) => {
    expect(describeVisitSchedule(stored)).toBe(description);
  });
});

describe("what a supplier row shows for its visits", () => {
  it.each([
    [null, "—"],
    ['{"type":"monthly","day":1}', "Día 1 de cada mes"],
    // Typed by hand: shown as it is.
    ["los martes temprano", "los martes temprano"],
    ['{"type":"yearly"}', '{"type":"yearly"}'],
  ])("%s shows %j", (stored, shown) => {
    expect(visitDaysText(stored)).toBe(shown);
  });
});

describe("parseVisitSchedule", () => {
  it("reads the four schedules and nothing else", () => {
    expect(parseVisitSchedule('{"type":"weekly","days":[2]}')).toEqual({
      type: "weekly",
      days: [2],
    });
    expect(parseVisitSchedule("not json")).toBeNull();
    expect(parseVisitSchedule('"weekly"')).toBeNull();
    expect(parseVisitSchedule(null)).toBeNull();
  });
});

describe("the editor's whole numbers", () => {
  it.each([
    ["15", 1, 31, 15],
    ["", 1, 31, 1],
    ["0", 1, 31, 1],
    ["-3", 1, 31, 1],
    ["45", 1, 31, 31],
    ["2.7", 7, undefined, 2],
    ["", 7, undefined, 7],
    ["0", 7, undefined, 7],
    ["30", 7, undefined, 30],
  ])("%j with default %s and top %s gives %s", (text, fallback, max, expected) => {
    expect(wholeNumberOr(text, fallback, max)).toBe(expected);
  });
});

it("a start date is proposed as the UTC day, the next one late in the evening west of it", () => {
  // 23:30 in Mexico City on 4 March is already 5 March in UTC.
  expect(todayForSchedule(new Date("2025-03-05T05:30:00Z"))).toBe("2025-03-05");
});
