import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QuickProductDialog } from "./quick-product-dialog";
import { ProductThumb } from "./product-thumb";
import { invalidateProductImage } from "./product-image-cache";

import { authorization } from "../test/fake-authorization";
import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

function mount(initialBarcode = "", onCreated: (product: unknown) => void = () => undefined) {
  render(
    <QuickProductDialog
      open
      initialBarcode={initialBarcode}
      onClose={() => undefined}
      onCreated={onCreated}
    />,
  );
}

function fill(barcode: string, name: string, price: string) {
  fireEvent.change(screen.getByLabelText("Codigo de barras"), { target: { value: barcode } });
  fireEvent.change(screen.getByLabelText("Nombre *"), { target: { value: name } });
  fireEvent.change(screen.getByLabelText("Precio de venta *"), { target: { value: price } });
}

describe("quick product", () => {
  it.each([
    { name: " ", price: "10", error: "El nombre es obligatorio" },
    { name: "Chicle", price: "0", error: "Ingresa un precio valido" },
    { name: "Chicle", price: "-3", error: "Ingresa un precio valido" },
    { name: "Chicle", price: "", error: "Ingresa un precio valido" },
  ])("'$name' at '$price' shows $error", async ({ name, price, error }) => {
    mount();
    fill("", name, price);
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    expect(screen.getByText(error)).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("opens with the scanned code and sends it trimmed after the permission", async () => {
    const made = { id: 3, barcode: "7509", name: "Chicle", sale_price: 2.5 };
    backend.on("quick_create_product", () => made);
    const created = vi.fn();
    mount("7509", created);
    expect((screen.getByLabelText("Codigo de barras") as HTMLInputElement).value).toBe("7509");
    fill(" 7509 ", " Chicle ", "2.5");
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    await waitFor(() => expect(created).toHaveBeenCalledWith(made));
    expect(authorization.asked).toEqual(["can_edit_products"]);
    expect(backend.calls).toEqual([
      ["quick_create_product", { product: { barcode: "7509", name: "Chicle", sale_price: 2.5 } }],
    ]);
  });

  it.each([
    {
      authorize: () => Promise.reject(new Error("Autorización cancelada")),
      shown: "Error: Autorización cancelada",
    },
  ])("a refusal is shown as $shown and nothing is stored", async ({ authorize, shown }) => {
    authorization.answer = authorize;
    mount();
    fill("", "Chicle", "2");
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("an empty barcode is sent as null and the database's refusal is shown", async () => {
    backend.on("quick_create_product", () => {
      throw "Ya existe un producto con ese codigo de barras";
    });
    mount();
    fill("   ", "Chicle", "2");
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    expect(
      await screen.findByText("Ya existe un producto con ese codigo de barras"),
    ).toBeInTheDocument();
    expect(backend.calls[0]?.[1]).toEqual({
      product: { barcode: null, name: "Chicle", sale_price: 2 },
    });
  });
});

const LECHE = {
  nombre: "Leche Entera 1L",
  precio_min: 27.5,
  precio_max: 31,
  imagen: "https://img.example.com/leche.jpg",
  retailers: [],
  origen: "global",
  exacto: true,
};
const YOGUR = { ...LECHE, nombre: "Yogur Fresa", precio_min: null, imagen: null };

describe("quick product suggestions", () => {
  const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

  async function settle(ms = 250) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
  }

  it("asks about a code of eight characters once, 250 ms after its last change", async () => {
    vi.useFakeTimers();
    try {
      backend.on("lookup_ean", () => ({ status: "empty" }));
      mount();
      fireEvent.change(field("Codigo de barras"), { target: { value: " 1234567 " } });
      await settle(1000);
      expect(backend.calls).toEqual([]);
      expect(screen.queryByTestId("ean-suggestions")).toBeNull();
      fireEvent.change(field("Codigo de barras"), { target: { value: " 12345678" } });
      await settle(200);
      fireEvent.change(field("Codigo de barras"), { target: { value: " 123456789 " } });
      await settle(249);
      expect(backend.calls).toEqual([]);
      await settle(1);
      expect(backend.calls).toEqual([["lookup_ean", { code: "123456789" }]]);
      await settle(0);
      expect(
        screen.getByText("Nadie tiene registrado este código. Captúralo a mano."),
      ).toBeInTheDocument();
      // Shorter again: back to idle at once, the panel gone.
      fireEvent.change(field("Codigo de barras"), { target: { value: "123" } });
      expect(screen.queryByTestId("ean-suggestions")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("drops the answer for a code that has changed since", async () => {
    vi.useFakeTimers();
    try {
      const answers: ((v: unknown) => void)[] = [];
      backend.on("lookup_ean", () => new Promise((resolve) => answers.push(resolve)));
      mount("7501055300075");
      await settle();
      expect(screen.getByText("Buscando…")).toBeInTheDocument();
      fireEvent.change(field("Codigo de barras"), { target: { value: "7501055300082" } });
      answers[0]?.({ status: "found", items: [LECHE] });
      await settle();
      expect(screen.queryByText("Leche Entera 1L")).toBeNull();
      answers[1]?.({ status: "found", items: [YOGUR] });
      await settle(0);
      expect(screen.getByText("Yogur Fresa")).toBeInTheDocument();
      expect(backend.argsOf("lookup_ean")).toEqual([
        { code: "7501055300075" },
        { code: "7501055300082" },
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("the panel coming in leaves the field being typed in, cursor and all", async () => {
    let answer!: (v: unknown) => void;
    backend.on("lookup_ean", () => new Promise((resolve) => (answer = resolve)));
    mount();
    const name = field("Nombre *");
    name.focus();
    fireEvent.change(field("Codigo de barras"), { target: { value: "7501055300075" } });
    await screen.findByText("Buscando…");
    answer({ status: "found", items: [LECHE] });
    await screen.findByText("Leche Entera 1L");
    expect(field("Nombre *")).toBe(name);
    expect(document.activeElement).toBe(name);
  });

  it("a failed lookup is shown with its text", async () => {
    backend.on("lookup_ean", () => {
      throw "database is locked";
    });
    mount("7501055300075");
    expect(
      await screen.findByText("database is locked. Puedes capturarlo a mano sin problema."),
    ).toBeInTheDocument();
  });

  it("a digit outside the fields picks that suggestion; inside a field it is typed", async () => {
    const user = userEvent.setup();
    backend.on("lookup_ean", () => ({ status: "found", items: [LECHE, YOGUR] }));
    mount("7501055300075");
    await screen.findByText("Yogur Fresa");
    await user.click(field("Nombre *"));
    await user.keyboard("2");
    expect(field("Nombre *").value).toBe("2");
    screen.getByRole("button", { name: "Cancelar" }).focus();
    await user.keyboard("3");
    expect(field("Nombre *").value).toBe("2");
    await user.keyboard("1");
    expect(field("Nombre *").value).toBe("Leche Entera 1L");
    expect(field("Precio de venta *").value).toBe("27.50");
    await waitFor(() => expect(document.activeElement).toBe(field("Precio de venta *")));
    // A suggestion without a price keeps the one typed.
    fireEvent.change(field("Precio de venta *"), { target: { value: "30" } });
    screen.getByRole("button", { name: "Cancelar" }).focus();
    await user.keyboard("2");
    expect(field("Nombre *").value).toBe("Yogur Fresa");
    expect(field("Precio de venta *").value).toBe("30");
  });

  it("a discarded suggestion leaves the keys to the rest", async () => {
    const user = userEvent.setup();
    backend.on("lookup_ean", () => ({ status: "found", items: [LECHE, YOGUR] }));
    mount("7501055300075");
    await screen.findByText("Yogur Fresa");
    await user.click(screen.getAllByTitle("Descartar esta sugerencia")[0]!);
    expect(screen.queryByText("Leche Entera 1L")).toBeNull();
    screen.getByRole("button", { name: "Cancelar" }).focus();
    await user.keyboard("2");
    expect(field("Nombre *").value).toBe("");
    await user.keyboard("1");
    expect(field("Nombre *").value).toBe("Yogur Fresa");
  });

  it("stores the chosen picture once the product exists, and shows it", async () => {
    const user = userEvent.setup();
    const made = { id: 9, barcode: "7501055300075", name: "Leche Entera 1L", sale_price: 27.5 };
    backend
      .on("lookup_ean", () => ({ status: "found", items: [LECHE, YOGUR] }))
      .on("fetch_suggestion_image", () => "data:image/jpeg;base64,AA==")
      .on("quick_create_product", () => made)
      .on("save_product_image", () => null)
      .on("get_product_image", () => "data:image/jpeg;base64,BB==");
    const created = vi.fn();
    mount("7501055300075", created);
    await user.click(await screen.findByText("Leche Entera 1L"));
    await user.click(screen.getByRole("button", { name: "Crear y agregar" }));
    await waitFor(() => expect(created).toHaveBeenCalledWith(made));
    await waitFor(() =>
      expect(backend.argsOf("save_product_image")).toEqual([
        { productId: 9, url: "https://img.example.com/leche.jpg" },
      ]),
    );
    expect(backend.commands().indexOf("quick_create_product")).toBeLessThan(
      backend.commands().indexOf("save_product_image"),
    );
  });

  it("a later pick without a picture forgets the earlier one", async () => {
    const user = userEvent.setup();
    backend
      .on("lookup_ean", () => ({ status: "found", items: [LECHE, YOGUR] }))
      .on("fetch_suggestion_image", () => "data:image/jpeg;base64,AA==")
      .on("quick_create_product", () => ({ id: 4, barcode: null, name: "Yogur", sale_price: 9 }));
    mount("7501055300075");
    await user.click(await screen.findByText("Leche Entera 1L"));
    await user.click(screen.getByText("Yogur Fresa"));
    await user.click(screen.getByRole("button", { name: "Crear y agregar" }));
    await waitFor(() => expect(backend.argsOf("quick_create_product")).toHaveLength(1));
    expect(backend.argsOf("save_product_image")).toEqual([]);
  });
});

describe("product thumbnail", () => {
  it.each([
    { name: "  queso", shown: "Q" },
    { name: "   ", shown: "?" },
  ])("without a picture '$name' shows $shown", ({ name, shown }) => {
    render(<ProductThumb productId={null} name={name} />);
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it("reads a picture once for every thumbnail and again when it changes", async () => {
    let picture = "data:image/jpeg;base64,AAA";
    backend.on("get_product_image", () => picture);
    const { container } = render(
      <>
        <ProductThumb productId={41} name="Pan" />
        <ProductThumb productId={41} name="Pan" />
      </>,
    );
    await waitFor(() => expect(container.querySelectorAll("img")).toHaveLength(2));
    const reads = () => backend.argsOf("get_product_image").length;
    expect(reads()).toBeLessThanOrEqual(2);
    const before = reads();
    render(<ProductThumb productId={41} name="Pan" />);
    expect(reads()).toBe(before);
    picture = "data:image/jpeg;base64,BBB";
    act(() => invalidateProductImage(41));
    await waitFor(() =>
      expect([...document.querySelectorAll("img")].every((i) => i.src.endsWith("BBB"))).toBe(true),
    );
  });

  it("a failed read is not kept, so the next thumbnail asks again", async () => {
    backend.on("get_product_image", () => {
      throw "disco lleno";
    });
    render(<ProductThumb productId={77} name="Sal" />);
    await waitFor(() => expect(backend.calls).toHaveLength(1));
    render(<ProductThumb productId={77} name="Sal" />);
    await waitFor(() => expect(backend.calls).toHaveLength(2));
    expect(screen.getAllByText("S")).toHaveLength(2);
  });
});
