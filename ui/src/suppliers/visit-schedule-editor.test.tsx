import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as React from "react";
import { VisitScheduleEditor } from "./visit-schedule-editor";

// Radix's select asks the browser for pointer capture and scrolling, which
// jsdom lacks.
beforeAll(() => {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => undefined;
  Element.prototype.scrollIntoView ??= () => undefined;
});
afterEach(() => vi.useRealTimers());

// The editor as the supplier form holds it: the value goes round through
// the form, and every value handed up is noted.
function Host({ initial, sent }: { initial: string | null; sent: (string | null)[] }) {
  const [value, setValue] = React.useState(initial);
  return (
    <>
      <VisitScheduleEditor
        value={value}
        onChange={(next) => {
          sent.push(next);
          setValue(next);
        }}
      />
      <button type="button" onClick={() => setValue('{"type":"monthly","day":20}')}>
        replace
      </button>
    </>
  );
}

function mount(initial: string | null) {
  const sent: (string | null)[] = [];
  render(<Host initial={initial} sent={sent} />);
  return sent;
}

async function chooseMode(label: string) {
  const user = userEvent.setup();
  await user.click(screen.getByLabelText("Días de visita"));
  await user.click(await screen.findByRole("option", { name: label }));
}

const day = (short: string) => screen.getByRole("button", { name: short });
const description = () => screen.queryByTestId("visit-description")?.textContent ?? "";

describe("the visit schedule editor", () => {
  it("days toggled Friday then Monday are sent sorted and described", async () => {
    const sent = mount(null);
    expect(screen.getByLabelText("Días de visita")).toHaveTextContent("Sin horario fijo");
    await chooseMode("Días de la semana");
    // The mode alone, without a day, is no schedule.
    expect(sent).toEqual([null]);
    fireEvent.click(day("Vie"));
    fireEvent.click(day("Lun"));
    expect(sent.slice(1)).toEqual([
      '{"type":"weekly","days":[5]}',
      '{"type":"weekly","days":[1,5]}',
    ]);
    expect(description()).toBe("Lunes y Viernes");
    expect(day("Lun")).toHaveAttribute("aria-pressed", "true");
    // Removing both days again leaves no schedule, and no description.
    fireEvent.click(day("Lun"));
    fireEvent.click(day("Vie"));
    expect(sent.at(-1)).toBeNull();
    expect(description()).toBe("");
  });

  it("the toggles run Monday to Sunday", () => {
    mount('{"type":"weekly","days":[0,6]}');
    const group = screen.getByRole("group", { name: "Días de la semana" });
    expect([...group.querySelectorAll("button")].map((b) => b.textContent)).toEqual([
      "Lun",
      "Mar",
      "Mié",
      "Jue",
      "Vie",
      "Sáb",
      "Dom",
    ]);
    expect(description()).toBe("Domingo y Sábado");
  });

  it.each([
    ["", '{"type":"monthly","day":1}'],
    ["0", '{"type":"monthly","day":1}'],
    ["12", '{"type":"monthly","day":12}'],
    ["40", '{"type":"monthly","day":31}'],
  ])("a month day typed %j is sent as %s", async (typed, stored) => {
    const sent = mount('{"type":"monthly","day":5}');
    const field = screen.getByLabelText("Día del mes");
    expect(field).toHaveValue(5);
    fireEvent.change(field, { target: { value: typed } });
    expect(sent.at(-1)).toBe(stored);
  });

  it.each([
    ["", 7],
    ["0", 7],
    ["10", 10],
  ])("an interval typed %j is every %s days", (typed, days) => {
    const sent = mount('{"type":"interval","every_days":3,"start_date":"2025-01-06"}');
    fireEvent.change(screen.getByLabelText("Cada cuántos días"), { target: { value: typed } });
    expect(JSON.parse(sent.at(-1)!)).toEqual({
      type: "interval",
      every_days: days,
      start_date: "2025-01-06",
    });
    expect(description()).toBe(`Cada ${days} días`);
  });

  it("every two weeks starts today in UTC, and a cleared date is sent empty", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2025-03-05T05:30:00Z"));
    const sent = mount(null);
    await chooseMode("Cada 2 semanas");
    expect(JSON.parse(sent.at(-1)!)).toEqual({
      type: "biweekly",
      day: 1,
      start_date: "2025-03-05",
    });
    expect(description()).toBe("Cada 2 semanas el Lunes");
    fireEvent.change(screen.getByLabelText("Desde"), { target: { value: "" } });
    expect(JSON.parse(sent.at(-1)!).start_date).toBe("");
  });

  it("a stored text that is no schedule opens as none", () => {
    mount("los martes temprano");
    expect(screen.getByLabelText("Días de visita")).toHaveTextContent("Sin horario fijo");
    expect(description()).toBe("");
  });

  it("takes a value replaced from outside, but its own changes do not reset it", async () => {
    const sent = mount('{"type":"weekly","days":[2]}');
    fireEvent.click(day("Jue"));
    expect(sent.at(-1)).toBe('{"type":"weekly","days":[2,4]}');
    expect(day("Mar")).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "replace" }));
    expect(screen.getByLabelText("Días de visita")).toHaveTextContent("Dia del mes");
    expect(screen.getByLabelText("Día del mes")).toHaveValue(20);
    expect(description()).toBe("Día 20 de cada mes");
  });
});
