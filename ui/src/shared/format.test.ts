import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import {
  formatClockDate,
  formatDiscount,
  formatMoney,
  formatTime,
  formatTimeWithSeconds,
  roundMoney,
  toLocalDateString,
} from "./format";

// The same table the back end's tests read, so both sides round alike.
const fixture = JSON.parse(
  readFileSync(resolve(__dirname, "../../../tests/fixtures/rounding_cases.json"), "utf8"),
) as { cases: { amount: number; cents: number }[] };

describe("roundMoney", () => {
  it.each(fixture.cases)("rounds $amount to $cents", ({ amount, cents }) => {
    expect(roundMoney(amount)).toBe(cents);
  });
});

describe("formatMoney", () => {
  it.each([
    [5, "$5.00"],
    [1234.5, "$1234.50"],
    [1234567.891, "$1234567.89"],
    [0, "$0.00"],
    [-0.001, "$0.00"],
    [-12.5, "-$12.50"],
    [0.125, "$0.13"],
    [-0.125, "-$0.13"],
    [19.999, "$20.00"],
  ])("%s -> %s", (amount, text) => {
    expect(formatMoney(amount)).toBe(text);
  });

  it("writes a discount as a subtraction", () => {
    expect(formatDiscount(3)).toBe("-$3.00");
    expect(formatDiscount(-3)).toBe("-$3.00");
  });
});

describe("toLocalDateString", () => {
  // The test run pins TZ to America/Mexico_City (UTC-6): at 23:30 local time
  // UTC is already the next day, and the local date must win.
  it.each([
    [new Date(2025, 11, 31, 23, 30), "2025-12-31"],
    [new Date(2025, 11, 31, 23, 59, 59, 999), "2025-12-31"],
    [new Date(2026, 0, 1, 0, 0, 0), "2026-01-01"],
    [new Date(2024, 1, 29, 18, 0), "2024-02-29"],
    [new Date(987, 4, 3, 12, 0), "0987-05-03"],
  ])("%s -> %s", (date, text) => {
    expect(toLocalDateString(date)).toBe(text);
  });

  it("differs from the UTC date late in the evening", () => {
    const late = new Date(2025, 11, 31, 23, 30);
    if (late.getTimezoneOffset() > 0) {
      expect(late.toISOString().slice(0, 10)).toBe("2026-01-01");
    }
    expect(toLocalDateString(late)).toBe("2025-12-31");
  });
});

describe("the clock's texts", () => {
  // Local times, a 24-hour clock from 00 to 23 with two-digit hours.
  it.each([
    [new Date(2026, 11, 17, 0, 3, 5), "00:03", "00:03:05"],
    [new Date(2026, 11, 17, 9, 0, 0), "09:00", "09:00:00"],
    [new Date(2026, 11, 17, 23, 59, 59), "23:59", "23:59:59"],
  ])("%s", (date, time, withSeconds) => {
    expect(formatTime(date)).toBe(time);
    expect(formatTimeWithSeconds(date)).toBe(withSeconds);
  });

  it.each([
    [new Date(2026, 11, 17, 12), "Jue 17 Dic"],
    [new Date(2026, 8, 6, 12), "Dom 6 Sept"],
    [new Date(2026, 0, 3, 0, 0), "Sáb 3 Ene"],
    [new Date(2026, 2, 4, 23, 59), "Mié 4 Mar"],
  ])("%s -> %s", (date, text) => {
    expect(formatClockDate(date)).toBe(text);
  });
});
