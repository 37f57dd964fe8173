import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { EanSuggestionsPanel } from "./ean-suggestions-panel";
import type { EanSuggestion, LookupEanResult } from "./ean-api";

import { backend } from "../test/fake-backend";

function suggestion(over: Partial<EanSuggestion> = {}): EanSuggestion {
  return {
    nombre: "Leche Entera 1L",
    precio_min: null,
    precio_max: null,
    imagen: null,
    retailers: [],
    origen: "global",
    exacto: true,
    ...over,
  };
}

function found(...items: EanSuggestion[]): LookupEanResult {
  return { status: "found", items };
}

function mount(
  result: LookupEanResult,
  { loading = false, discarded = new Set<string>() } = {},
  onUse = vi.fn(),
  onDiscard = vi.fn(),
) {
  return render(
    <EanSuggestionsPanel
      result={result}
      loading={loading}
      discarded={discarded}
      onUse={onUse}
      onDiscard={onDiscard}
    />,
  );
}

const panel = () => screen.getByTestId("ean-suggestions");
const rows = () => screen.queryAllByTestId("suggestion-row");
function row(i: number): HTMLElement {
  const found = rows()[i];
  if (!found) throw new Error(`no row ${i}`);
  return found;
}
const numbers = () => rows().map((r) => r.querySelector("kbd")?.textContent);

describe("EanSuggestionsPanel", () => {
  it.each<[LookupEanResult, string]>([
    [{ status: "idle" }, "Escanea o escribe un código para ver sugerencias."],
    [
      { status: "not_global", nota: "Código de báscula" },
      "Es un código interno de tienda (granel o peso variable), no se puede consultar. Captúralo a mano.",
    ],
    [{ status: "empty" }, "Nadie tiene registrado este código. Captúralo a mano."],
    [
      { status: "failed", reason: "Sin conexión al servicio de códigos" },
      "Sin conexión al servicio de códigos. Puedes capturarlo a mano sin problema.",
    ],
  ])("%o says so", (result, text) => {
    mount(result);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(panel()).toHaveTextContent(/^Sugerencias del código/);
    expect(screen.queryByText("Código de báscula")).toBeNull();
    expect(screen.queryByTestId("suggestion-count")).toBeNull();
    expect(panel().querySelector("footer")).toBeNull();
  });

  it("while loading shows it is looking, whatever the last result", () => {
    mount(found(suggestion()), { loading: true });
    expect(screen.getByText("Buscando…")).toBeInTheDocument();
    expect(screen.getByText("Consultando qué es este código…")).toBeInTheDocument();
    expect(rows()).toHaveLength(0);
    expect(panel().querySelector("footer")).toBeNull();
  });

  it("numbers the first nine rows only", () => {
    const items = Array.from({ length: 12 }, (_, i) => suggestion({ nombre: `Producto ${i + 1}` }));
    mount(found(...items));
    expect(screen.getByTestId("suggestion-count")).toHaveTextContent("12");
    expect(screen.getByText("Presiona el número para copiar ese producto")).toBeInTheDocument();
    expect(numbers()).toEqual(["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "", ""]);
  });

  it("renumbers after a discard, and says when all are discarded", () => {
    const items = [
      suggestion({ nombre: "Uno" }),
      suggestion({ nombre: "Dos" }),
      suggestion({ nombre: "Tres" }),
    ];
    const { rerender } = mount(found(...items), { discarded: new Set(["Dos"]) });
    expect(rows().map((r) => r.querySelector("button")?.textContent)).toEqual([
      expect.stringContaining("Uno"),
      expect.stringContaining("Tres"),
    ]);
    expect(numbers()).toEqual(["1", "2"]);
    expect(screen.getByTestId("suggestion-count")).toHaveTextContent("2");
    rerender(
      <EanSuggestionsPanel
        result={found(...items)}
        loading={false}
        discarded={new Set(["Uno", "Dos", "Tres"])}
        onUse={vi.fn()}
        onDiscard={vi.fn()}
      />,
    );
    expect(
      screen.getByText("Descartaste todas las sugerencias. Captúralo a mano."),
    ).toBeInTheDocument();
    expect(screen.queryByTestId("suggestion-count")).toBeNull();
    expect(panel().querySelector("footer")).toBeNull();
  });

  it.each([
    [{ precio_min: 18.5, precio_max: 18.505 }, "$18.50"],
    [{ precio_min: 18.5, precio_max: 21 }, "$18.50 – $21.00"],
    [{ precio_min: 18.5, precio_max: null }, "$18.50"],
    [{ precio_min: 18.5, precio_max: 18.52 }, "$18.50 – $18.52"],
  ])("prices %o", (prices, text) => {
    mount(found(suggestion(prices)));
    expect(within(row(0)).getByText(text)).toBeInTheDocument();
  });

  it("shows no price without a lowest one", () => {
    mount(found(suggestion({ precio_min: null, precio_max: 30 })));
    expect(row(0)).not.toHaveTextContent("$");
  });

  it("marks where catalogue suggestions come from, without retailers", () => {
    const retailers = [{ nombre: "2 tiendas Kesto", key: null, logo: null }];
    mount(
      found(
        suggestion({ nombre: "Curada", origen: "curado", retailers }),
        suggestion({ nombre: "De la comunidad", origen: "comunidad", retailers }),
      ),
    );
    expect(within(row(0)).getByText("catálogo Kesto")).toBeInTheDocument();
    expect(within(row(1)).getByText("de otras tiendas")).toBeInTheDocument();
    expect(screen.queryByText("2 tiendas Kesto")).toBeNull();
    expect(row(0).querySelector("svg")).not.toBeNull();
    const notes = panel().querySelector("footer")!;
    expect(notes).toHaveTextContent(
      "Son precios de venta de otras tiendas, para orientarte. No son tu costo.",
    );
    expect(notes).toHaveTextContent(
      "Las marcadas como de otras tiendas las capturó alguien más que usa Kesto, no el índice de cadenas. No se identifica de qué tienda vienen ni quién las dio de alta.",
    );
    expect(within(notes).getByText("de otras tiendas").tagName).toBe("STRONG");
  });

  it("a curated suggestion alone brings no note about other shops", () => {
    mount(found(suggestion({ origen: "curado" })));
    expect(panel().querySelector("footer")?.textContent).toBe(
      "Son precios de venta de otras tiendas, para orientarte. No son tu costo.",
    );
  });

  it("shows the first three retailers of a global suggestion and whether it is exact", () => {
    const retailers = ["Soriana", "Chedraui", "Walmart", "HEB", "Oxxo"].map((nombre) => ({
      nombre,
      key: nombre.toLowerCase(),
      logo: null,
    }));
    mount(found(suggestion({ retailers }), suggestion({ nombre: "Otra", exacto: false })));
    const first = within(row(0));
    expect(first.getByText("Soriana")).toBeInTheDocument();
    expect(first.getByText("Walmart")).toBeInTheDocument();
    expect(first.queryByText("HEB")).toBeNull();
    expect(first.queryByText("aprox.")).toBeNull();
    expect(within(row(1)).getByText("aprox.")).toBeInTheDocument();
  });

  it("reports a pick and a discard", async () => {
    const user = userEvent.setup();
    const onUse = vi.fn();
    const onDiscard = vi.fn();
    const items = [suggestion({ nombre: "Uno" }), suggestion({ nombre: "Dos" })];
    mount(found(...items), {}, onUse, onDiscard);
    await user.click(within(row(1)).getByTitle("Copiar este producto al formulario"));
    expect(onUse).toHaveBeenCalledWith(items[1]);
    await user.click(within(row(0)).getByTitle("Descartar esta sugerencia"));
    expect(onDiscard).toHaveBeenCalledWith(items[0]);
  });

  it("draws the server's texts as text, never as markup", () => {
    mount(
      found(
        suggestion({
          nombre: '<img src=x onerror="alert(1)">Leche',
          retailers: [{ nombre: "<b>Tienda</b>", key: null, logo: null }],
        }),
      ),
      {},
    );
    expect(screen.getByText('<img src=x onerror="alert(1)">Leche')).toBeInTheDocument();
    expect(screen.getByText("<b>Tienda</b>")).toBeInTheDocument();
    expect(panel().querySelector("img")).toBeNull();
    expect(panel().querySelector("b")).toBeNull();
  });
});

describe("SuggestionThumb", () => {
  it("shows a dash without a picture, an ellipsis while it comes, then the picture", async () => {
    let answer!: (value: string) => void;
    backend.on("fetch_suggestion_image", () => new Promise((resolve) => (answer = resolve)));
    mount(
      found(
        suggestion({ nombre: "Sin foto" }),
        suggestion({ nombre: "Con foto", imagen: "https://img.example.com/a.jpg" }),
      ),
    );
    const [without, withPicture] = screen.getAllByText(/^[—…]$/);
    expect(without).toHaveTextContent("—");
    expect(withPicture).toHaveTextContent("…");
    expect(backend.calls).toEqual([
      ["fetch_suggestion_image", { url: "https://img.example.com/a.jpg" }],
    ]);
    answer("data:image/png;base64,AAAA");
    await waitFor(() =>
      expect(row(1).querySelector("img")?.getAttribute("src")).toBe("data:image/png;base64,AAAA"),
    );
  });

  it("shows a dash when the picture cannot be fetched", async () => {
    backend.on("fetch_suggestion_image", () => {
      throw "No se pudo bajar la imagen";
    });
    mount(found(suggestion({ imagen: "https://img.example.com/b.jpg" })));
    await waitFor(() =>
      expect(row(0).querySelector("[data-slot=suggestion-thumb]")).toHaveTextContent("—"),
    );
  });
});

describe("RetailerChip", () => {
  it("asks for each logo once while the page lives, a failed one included", async () => {
    backend
      .on("fetch_retailer_logo", ({ url }) => {
        if (url === "https://logos.example.com/mala.png") throw "Eso no es una imagen";
        return "data:image/png;base64,TE9HTw==";
      })
      .on("fetch_suggestion_image", () => "data:image/png;base64,AA==");
    const retailers = [
      { nombre: "Soriana", key: "s", logo: "https://logos.example.com/soriana.png" },
      { nombre: "Mala", key: "m", logo: "https://logos.example.com/mala.png" },
      { nombre: "Sin logo", key: "n", logo: null },
    ];
    const first = mount(found(suggestion({ retailers })));
    await waitFor(() => expect(backend.argsOf("fetch_retailer_logo")).toHaveLength(2));
    await waitFor(() =>
      expect(within(row(0)).getByText("Soriana").previousElementSibling?.tagName).toBe("IMG"),
    );
    expect(within(row(0)).getByText("Mala").previousElementSibling).toBeNull();
    expect(within(row(0)).getByText("Sin logo").previousElementSibling).toBeNull();
    first.unmount();
    const asked = backend.argsOf("fetch_retailer_logo").length;

    // A later lookup shows the known logos at once, without asking again.
    mount(found(suggestion({ nombre: "Otra", retailers })));
    expect(within(row(0)).getByText("Soriana").previousElementSibling?.getAttribute("src")).toBe(
      "data:image/png;base64,TE9HTw==",
    );
    expect(within(row(0)).getByText("Mala").previousElementSibling).toBeNull();
    expect(backend.argsOf("fetch_retailer_logo")).toHaveLength(asked);
  });
});
