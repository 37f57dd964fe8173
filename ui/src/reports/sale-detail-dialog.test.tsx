import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Toaster } from "../shared/toaster";
import { settingsStore, DEFAULT_SETTINGS } from "../shared/settings/settings-store";
import { SaleDetailDialog } from "./sale-detail-dialog";
import { makeItem, makeSale } from "./test-sales";
import type { Sale } from "./reports-api";

import { authorization } from "../test/fake-authorization";
import { backend } from "../test/fake-backend";

// Who is signed in, as the users subsystem would say; the authorisation
// question is the shared fake's.
const session = vi.hoisted(() => ({ user: null as { name: string } | null }));
vi.mock("../users/public", async () => {
  const fake = await import("../test/fake-authorization");
  return { requestAuthorization: fake.requestAuthorization, useCurrentUser: () => session.user };
});

let stored: Sale;

beforeEach(() => {
  session.user = null;
  stored = makeSale(7);
  backend.on("get_sale_detail", ({ id }) => (id === stored.id ? stored : null));
  backend.on("cancel_sale", ({ cancelledBy }) => {
    stored = { ...stored, status: "cancelled", cancelled_by: (cancelledBy as string) ?? null };
    return null;
  });
});

function open(saleId: number | null = 7, onSaleUpdated = vi.fn()) {
  const view = render(
    <>
      <SaleDetailDialog saleId={saleId} onClose={() => undefined} onSaleUpdated={onSaleUpdated} />
      <Toaster />
    </>,
  );
  return { ...view, onSaleUpdated };
}

async function openCancelForm() {
  await userEvent.click(await screen.findByRole("button", { name: /Cancelar venta/ }));
  return screen.getByLabelText("Razon de cancelacion *");
}

const confirmButton = () => screen.getByRole("button", { name: "Confirmar cancelacion" });

describe("the cancellation", () => {
  it("cannot be confirmed with a blank reason, and sends nothing", async () => {
    open();
    const reason = await openCancelForm();
    expect(reason).toHaveFocus();
    expect(confirmButton()).toBeDisabled();
    fireEvent.change(reason, { target: { value: "   \n  " } });
    expect(confirmButton()).toBeDisabled();
    fireEvent.click(confirmButton());
    expect(authorization.asked).toEqual([]);
    expect(backend.commands()).toEqual(["get_sale_detail"]);
  });

  it("asks for the permission, sends the trimmed reason and the authoriser, and shows the sale cancelled", async () => {
    session.user = { name: "Rosa" };
    authorization.answer = () => Promise.resolve({ name: "Lupe" });
    const { onSaleUpdated } = open();
    fireEvent.change(await openCancelForm(), { target: { value: "  Error en cobro " } });
    await userEvent.click(confirmButton());
    expect(await screen.findByText("Venta cancelada", { selector: "[data-title]" })).toBeVisible();
    expect(authorization.asked).toEqual(["can_cancel_sale"]);
    expect(backend.argsOf("cancel_sale")).toEqual([
      { saleId: 7, reason: "Error en cobro", cancelledBy: "Lupe" },
    ]);
    expect(onSaleUpdated).toHaveBeenCalledTimes(1);
    const box = await screen.findByTestId("sale-cancelled");
    expect(box).toHaveTextContent(
      "Venta canceladaEl inventario fue revertido automaticamente. Autorizó Lupe.",
    );
    expect(screen.queryByRole("button", { name: /Cancelar venta/ })).toBeNull();
    expect(screen.queryByTestId("cancel-form")).toBeNull();
  });

  it.each([
    { signedIn: "Rosa", sent: "Rosa", why: "nobody else authorised: the signed-in user" },
    { signedIn: null, sent: null, why: "user control off and nobody signed in" },
  ])("is sent with cancelledBy $sent: $why", async ({ signedIn, sent }) => {
    session.user = signedIn === null ? null : { name: signedIn };
    open();
    fireEvent.change(await openCancelForm(), { target: { value: "Devolucion" } });
    await userEvent.click(confirmButton());
    await waitFor(() => expect(backend.argsOf("cancel_sale")).toHaveLength(1));
    expect(backend.argsOf("cancel_sale")[0]!.cancelledBy).toBe(sent);
  });

  it("a refused authorisation cancels nothing, says why and keeps the reason", async () => {
    authorization.answer = () => Promise.reject(new Error("Autorización cancelada"));
    open();
    const reason = await openCancelForm();
    fireEvent.change(reason, { target: { value: "Devolucion" } });
    await userEvent.click(confirmButton());
    expect(await screen.findByText("Error: Autorización cancelada")).toBeInTheDocument();
    expect(backend.argsOf("cancel_sale")).toEqual([]);
    expect(screen.getByLabelText("Razon de cancelacion *")).toHaveValue("Devolucion");
  });

  it("the back end's refusal is shown after 'Error: ' and the form stays", async () => {
    backend.on("cancel_sale", () => {
      throw "Esta venta ya fue cancelada o no esta completada";
    });
    const { onSaleUpdated } = open();
    fireEvent.change(await openCancelForm(), { target: { value: "Devolucion" } });
    await userEvent.click(confirmButton());
    expect(
      await screen.findByText("Error: Esta venta ya fue cancelada o no esta completada"),
    ).toBeInTheDocument();
    expect(screen.getByTestId("cancel-form")).toBeInTheDocument();
    expect(onSaleUpdated).not.toHaveBeenCalled();
  });

  it("a second press while the first runs sends one cancellation", async () => {
    let release!: () => void;
    authorization.answer = () => new Promise((resolve) => (release = () => resolve(null)));
    open();
    fireEvent.change(await openCancelForm(), { target: { value: "Devolucion" } });
    fireEvent.click(confirmButton());
    expect(screen.getByRole("button", { name: "Cancelando..." })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Cancelando..." }));
    release();
    await screen.findByTestId("sale-cancelled");
    expect(authorization.asked).toHaveLength(1);
    expect(backend.argsOf("cancel_sale")).toHaveLength(1);
  });

  it("a cancelled sale offers no cancellation", async () => {
    stored = makeSale(7, { status: "cancelled", cancelled_by: null });
    open();
    expect(await screen.findByTestId("sale-cancelled")).toHaveTextContent(
      /^Venta canceladaEl inventario fue revertido automaticamente\.$/,
    );
    expect(screen.getByRole("button", { name: /Reimprimir/ })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Cancelar venta/ })).toBeNull();
  });
});

describe("the sale", () => {
  it.each([
    {
      why: "a cash sale paid exactly",
      sale: { payment_method: "cash", amount_received: 10, change_given: 0 },
      received: true,
      change: false,
    },
    {
      why: "a cash sale with change",
      sale: { payment_method: "cash", amount_received: 20, change_given: 10 },
      received: true,
      change: true,
    },
    {
      why: "a card sale",
      sale: { payment_method: "card", amount_received: null, change_given: null },
      received: false,
      change: false,
    },
  ])("$why", async ({ sale, received, change }) => {
    stored = makeSale(7, sale);
    open();
    const totals = await screen.findByTestId("sale-detail-totals");
    expect(within(totals).queryByText("Recibido:") !== null).toBe(received);
    expect(within(totals).queryByText("Cambio:") !== null).toBe(change);
  });

  it("names the account's customer, and shows names as text, never as markup", async () => {
    const name = '<img src=x onerror="window.hacked=1"><b>Refresco</b>';
    stored = makeSale(7, {
      customer_id: 3,
      customer_name: "Doña <i>Carmen</i>",
      customer_info: null,
      payment_method: "credit",
      discount_total: 2,
      items: [
        makeItem(1, { item_name: name, discount: 2, line_total: 8 }),
        makeItem(2, { item_name: "Venta general", is_generic: true }),
      ],
    });
    open();
    expect(await screen.findByTestId("sale-detail-customer")).toHaveTextContent(
      "Doña <i>Carmen</i>",
    );
    const names = screen.getAllByText(/./, { selector: "[data-slot=item-name]" });
    expect(names.map((n) => n.textContent)).toEqual([name, "Venta general"]);
    expect(
      document.querySelector("[data-testid=sale-detail] img, [data-testid=sale-detail] b"),
    ).toBeNull();
    expect(screen.getByText("GEN")).toBeInTheDocument();
    expect(screen.getByText("Fiado")).toBeInTheDocument();
    expect(within(screen.getByTestId("sale-detail-totals")).getByText("-$2.00")).toBeVisible();
  });

  it("a sale without folio is titled by its id", async () => {
    stored = makeSale(7, { folio: null });
    open();
    expect(await screen.findByTestId("sale-detail-name")).toHaveTextContent("Venta #7");
  });

  it("a sale that is not there any more says so instead of loading for ever", async () => {
    open(99);
    expect(await screen.findByText("La venta no existe")).toBeInTheDocument();
    expect(screen.queryByText("Cargando...")).toBeNull();
  });

  it("a failed read says so, with its text", async () => {
    backend.on("get_sale_detail", () => {
      throw "database is locked";
    });
    open();
    expect(await screen.findByTestId("load-error")).toHaveTextContent(
      "Error al cargar ventadatabase is locked",
    );
    expect(
      await screen.findByText("Error al cargar venta", { selector: "[data-title]" }),
    ).toBeInTheDocument();
  });

  it("reprints with the copies of the settings", async () => {
    backend.on("get_settings", () => ({ ...DEFAULT_SETTINGS, printer_copies: 3 }));
    backend.on("print_sale_ticket", () => null);
    await settingsStore.load();
    open();
    await userEvent.click(await screen.findByRole("button", { name: /Reimprimir/ }));
    expect(await screen.findByText("Ticket reimpreso")).toBeInTheDocument();
    expect(backend.argsOf("print_sale_ticket")).toEqual([{ saleId: 7, copies: 3 }]);
  });

  it("a failed reprint says why", async () => {
    backend.on("print_sale_ticket", () => {
      throw "La impresión está apagada. Enciéndela en Ajustes → Impresora.";
    });
    open();
    await userEvent.click(await screen.findByRole("button", { name: /Reimprimir/ }));
    expect(
      await screen.findByText(
        "No se pudo imprimir: La impresión está apagada. Enciéndela en Ajustes → Impresora.",
      ),
    ).toBeInTheDocument();
  });

  it("an answer about a sale no longer shown is dropped", async () => {
    let answerFirst!: () => void;
    backend.on("get_sale_detail", ({ id }) =>
      id === 1 ? new Promise((resolve) => (answerFirst = () => resolve(makeSale(1)))) : makeSale(2),
    );
    const view = open(1);
    view.rerender(
      <>
        <SaleDetailDialog saleId={2} onClose={() => undefined} />
        <Toaster />
      </>,
    );
    expect(await screen.findByTestId("sale-detail-name")).toHaveTextContent("V-20261217-0002");
    answerFirst();
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.getByTestId("sale-detail-name")).toHaveTextContent("V-20261217-0002");
  });
});
