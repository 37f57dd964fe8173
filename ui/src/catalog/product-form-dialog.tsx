// The full product form, for a new product and for editing one. Only the
// name and the price are required; the rest waits behind "Mas detalles".
//
// Rule easy to break: an edit saves only the record read for the id being
// edited. While that read is pending, or when it failed, nothing can be
// saved, so a form never sends another product's id (or a blank record
// over a stored one).
import * as React from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Input, Label, Textarea } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { Switch } from "../shared/kit/switch";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { errorText } from "../shared/invoke";
import { useCommand } from "../shared/use-command";
import {
  createCategory,
  createProduct,
  getProduct,
  updateProduct,
  type Category,
  type Product,
  type SupplierListItem,
} from "./catalog-api";
import {
  EMPTY_PRODUCT,
  UNITS,
  formFromProduct,
  hasDetails,
  productToSave,
  type ProductForm,
} from "./product-rules";

// A select's entries are texts; "none" stands for no choice, and "missing"
// for a stored choice the list does not hold (an inactive supplier): it
// shows as none, keeps the stored id, and picking none still clears it.
const NONE = "none";
const MISSING = "missing";

// A select showing a name of any length: the chosen name is cut with an
// ellipsis inside the field. (The value's own element takes no class; the
// trigger reaches it.)
const TRUNCATED_TRIGGER = "w-full min-w-0 [&>span]:min-w-0 [&>span]:truncate";

function choiceValue(id: number | null, listed: ReadonlyArray<{ id: number }>): string {
  if (id === null) return NONE;
  return listed.some((x) => x.id === id) ? String(id) : MISSING;
}

function choiceId(value: string): number | null {
  return value === NONE ? null : Number(value);
}

type Load = { state: "ready" } | { state: "loading" } | { state: "failed"; text: string };

export function ProductFormDialog({
  open,
  onClose,
  onSaved,
  productId,
  categories,
  suppliers,
  onCategoriesChanged,
}: {
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
  productId: number | null;
  categories: Category[];
  suppliers: SupplierListItem[];
  onCategoriesChanged: () => void;
}) {
  const [form, setForm] = React.useState<ProductForm>(() => formFromProduct(EMPTY_PRODUCT));
  const [load, setLoad] = React.useState<Load>({ state: "ready" });
  const [detailsOpen, setDetailsOpen] = React.useState(false);
  const [newCategory, setNewCategory] = React.useState("");
  const [creatingCategory, setCreatingCategory] = React.useState(false);
  const nameRef = React.useRef<HTMLInputElement>(null);
  const editing = productId !== null;
  // An edit's fields come after its read: the name takes the cursor then,
  // not the close button that held it meanwhile.
  useFocusLater(nameRef, open && load.state === "ready");
  const saving = useCommand(async (product: Product) => {
    if (product.id !== null) await updateProduct(product);
    else await createProduct(product);
    onSaved();
  });
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    clear();
    setDetailsOpen(false);
    setNewCategory("");
    if (productId === null) {
      setForm(formFromProduct(EMPTY_PRODUCT));
      setLoad({ state: "ready" });
      return;
    }
    let live = true;
    setLoad({ state: "loading" });
    getProduct(productId).then(
      (p) => {
        if (!live) return;
        if (!p || p.id !== productId) {
          setLoad({ state: "failed", text: "Este producto ya no existe." });
          return;
        }
        setForm(formFromProduct(p));
        setDetailsOpen(hasDetails(p));
        setLoad({ state: "ready" });
      },
      (error) => {
        if (!live) return;
        setLoad({ state: "failed", text: `No se pudo abrir el producto: ${errorText(error)}` });
      },
    );
    return () => {
      live = false;
    };
  }, [open, productId, clear]);

  const product = form.product;
  function change(patch: Partial<Product>) {
    setForm((f) => ({ ...f, product: { ...f.product, ...patch } }));
  }
  function changeText(key: "price" | "initialStock" | "cost" | "minStock", value: string) {
    setForm((f) => ({ ...f, [key]: value }));
  }

  function save() {
    if (load.state !== "ready") return;
    const checked = productToSave(form);
    if ("error" in checked) {
      saving.fail(checked.error);
      return;
    }
    void saving.run(checked.product);
  }

  async function addCategory() {
    const name = newCategory.trim();
    if (name === "" || creatingCategory) return;
    setCreatingCategory(true);
    try {
      const created = await createCategory(name);
      onCategoriesChanged();
      change({ category_id: created.id });
      setNewCategory("");
    } catch (error) {
      saving.fail(errorText(error));
    } finally {
      setCreatingCategory(false);
    }
  }

  const unitKnown = UNITS.some((u) => u.code === product.unit);
  const supplierValue = choiceValue(product.supplier_id, suppliers);
  const categoryValue = choiceValue(product.category_id, categories);
  const supplierName = suppliers.find((s) => s.id === product.supplier_id)?.name;
  const categoryName = categories.find((c) => c.id === product.category_id)?.name;

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title={editing ? "Editar producto" : "Nuevo producto"}
      description={
        editing
          ? "Modifica los datos del producto"
          : "Solo nombre y precio son requeridos. Lo demas se puede llenar despues."
      }
      className="max-h-[calc(100vh-2rem)] overflow-y-auto sm:max-w-xl"
      formClassName="gap-3"
      testId="product-form"
      initialFocus={editing ? undefined : nameRef}
      loading={load.state === "loading"}
      onSubmit={save}
      error={load.state === "failed" ? load.text : saving.error}
      busy={saving.busy}
      submitDisabled={load.state !== "ready"}
      submitText={editing ? "Guardar cambios" : "Crear producto"}
    >
      {load.state !== "failed" && (
        <>
          <Field htmlFor="pf-name" label="Nombre *">
            <Input
              id="pf-name"
              ref={nameRef}
              placeholder="Ej: Coca-Cola 600ml"
              value={product.name}
              onChange={(e) => change({ name: e.target.value })}
            />
          </Field>
          <div className="grid grid-cols-2 gap-3">
            <Field htmlFor="pf-price" label="Precio de venta *">
              <Input
                id="pf-price"
                type="number"
                step="0.01"
                min="0"
                placeholder="0.00"
                className="h-10 text-lg"
                value={form.price}
                onChange={(e) => changeText("price", e.target.value)}
              />
            </Field>
            <Field htmlFor="pf-barcode" label="Codigo de barras">
              <Input
                id="pf-barcode"
                placeholder="Opcional"
                className="h-10 font-mono"
                value={product.barcode ?? ""}
                onChange={(e) => change({ barcode: e.target.value === "" ? null : e.target.value })}
              />
            </Field>
          </div>
          {!editing && (
            <Field htmlFor="pf-initial-stock" label="Stock inicial">
              <Input
                id="pf-initial-stock"
                type="number"
                step={product.is_bulk ? "0.01" : "1"}
                min="0"
                placeholder="0"
                value={form.initialStock}
                onChange={(e) => changeText("initialStock", e.target.value)}
              />
            </Field>
          )}
          <div className="grid grid-cols-2 items-end gap-3">
            <Field htmlFor="pf-unit" label="Unidad">
              <Select value={product.unit} onValueChange={(unit) => change({ unit })}>
                <SelectTrigger id="pf-unit" className="w-full">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {UNITS.map((u) => (
                    <SelectItem key={u.code} value={u.code}>
                      {u.label}
                    </SelectItem>
                  ))}
                  {!unitKnown && <SelectItem value={product.unit}>{product.unit}</SelectItem>}
                </SelectContent>
              </Select>
            </Field>
            <div className="flex h-9 items-center gap-2">
              <Switch
                id="pf-bulk"
                checked={product.is_bulk}
                onCheckedChange={(is_bulk) => change({ is_bulk })}
              />
              <Label htmlFor="pf-bulk">Venta a granel</Label>
            </div>
          </div>
          <Button
            type="button"
            variant="link"
            size="sm"
            className="h-auto justify-self-start px-0"
            data-testid="product-details-toggle"
            onClick={() => setDetailsOpen((v) => !v)}
          >
            {detailsOpen ? <ChevronDown /> : <ChevronRight />}
            {detailsOpen ? "Ocultar detalles" : "Mas detalles (costo, marca, categoria...)"}
          </Button>
          {detailsOpen && (
            <>
              <div className="grid grid-cols-2 gap-3">
                <Field htmlFor="pf-cost" label="Precio de costo">
                  <Input
                    id="pf-cost"
                    type="number"
                    step="0.01"
                    min="0"
                    placeholder="Opcional"
                    value={form.cost}
                    onChange={(e) => changeText("cost", e.target.value)}
                  />
                </Field>
                <Field htmlFor="pf-brand" label="Marca">
                  <Input
                    id="pf-brand"
                    placeholder="Opcional"
                    value={product.brand ?? ""}
                    onChange={(e) =>
                      change({ brand: e.target.value === "" ? null : e.target.value })
                    }
                  />
                </Field>
              </div>
              <div className="grid grid-cols-2 gap-3">
                <Field htmlFor="pf-min-stock" label="Stock minimo (alerta)">
                  <Input
                    id="pf-min-stock"
                    type="number"
                    step="1"
                    min="0"
                    placeholder="Opcional"
                    value={form.minStock}
                    onChange={(e) => changeText("minStock", e.target.value)}
                  />
                </Field>
                <Field htmlFor="pf-supplier" label="Proveedor">
                  <Select
                    value={supplierValue}
                    onValueChange={(v) => change({ supplier_id: choiceId(v) })}
                  >
                    <SelectTrigger id="pf-supplier" className={TRUNCATED_TRIGGER}>
                      <SelectValue>{supplierName ?? "Sin proveedor"}</SelectValue>
                    </SelectTrigger>
                    <SelectContent position="popper" className="max-w-80">
                      <SelectItem value={NONE}>Sin proveedor</SelectItem>
                      {suppliers.map((s) => (
                        <SelectItem
                          key={s.id}
                          value={String(s.id)}
                          className="[&>span]:min-w-0 [&>span]:truncate"
                        >
                          {s.name}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                </Field>
              </div>
              <Field htmlFor="pf-category" label="Categoria">
                <Select
                  value={categoryValue}
                  onValueChange={(v) => change({ category_id: choiceId(v) })}
                >
                  <SelectTrigger id="pf-category" className={TRUNCATED_TRIGGER}>
                    <SelectValue>{categoryName ?? "Sin categoria"}</SelectValue>
                  </SelectTrigger>
                  <SelectContent position="popper" className="max-w-80">
                    <SelectItem value={NONE}>Sin categoria</SelectItem>
                    {categories.map((c) => (
                      <SelectItem
                        key={c.id}
                        value={String(c.id)}
                        className="[&>span]:min-w-0 [&>span]:truncate"
                      >
                        {c.name}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
                <div className="flex gap-2">
                  <Input
                    aria-label="Nueva categoria"
                    data-testid="form-new-category"
                    placeholder="Nueva categoria..."
                    className="h-8"
                    value={newCategory}
                    onChange={(e) => setNewCategory(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") {
                        // Enter here makes the category, it does not save the product.
                        e.preventDefault();
                        void addCategory();
                      }
                    }}
                  />
                  <Button
                    type="button"
                    variant="outline"
                    size="sm"
                    disabled={creatingCategory || newCategory.trim() === ""}
                    onClick={() => void addCategory()}
                  >
                    Crear
                  </Button>
                </div>
              </Field>
              <Field htmlFor="pf-description" label="Descripcion">
                <Textarea
                  id="pf-description"
                  rows={2}
                  placeholder="Notas del producto (opcional)"
                  value={product.description ?? ""}
                  onChange={(e) =>
                    change({ description: e.target.value === "" ? null : e.target.value })
                  }
                />
              </Field>
            </>
          )}
        </>
      )}
    </FormDialog>
  );
}
