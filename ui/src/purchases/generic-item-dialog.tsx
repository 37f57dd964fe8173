// A purchase line outside the catalogue (freight, bags...): it adds no stock
// and changes no product.
import * as React from "react";
import { Input } from "../shared/kit/input";
import { NumberInput } from "../shared/number-input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { readAmount } from "../shared/amount-text";
import { newLine, type PurchaseLine } from "./purchase-math";

// The first thing wrong with the typed line, in the order the fields come.
export function genericLineProblem(name: string, quantity: string, cost: string): string | null {
  if (name.trim() === "") return "El nombre es requerido";
  const q = readAmount(quantity);
  if (q.kind === "out-of-range") return "La cantidad está fuera de rango";
  if (q.kind === "unreadable") return "La cantidad no es un número válido";
  if (q.kind !== "number" || !(q.value > 0)) return "La cantidad debe ser mayor a 0";
  const c = readAmount(cost);
  if (c.kind === "out-of-range") return "El costo está fuera de rango";
  if (c.kind === "unreadable") return "El costo no es un número válido";
  if (c.kind !== "number" || !(c.value > 0)) return "El costo debe ser mayor a 0";
  if (!Number.isFinite(q.value * c.value)) return "El importe está fuera de rango";
  return null;
}

export function GenericItemDialog({
  open,
  initialName,
  onClose,
  onAdd,
}: {
  open: boolean;
  initialName: string;
  onClose: () => void;
  onAdd: (line: PurchaseLine) => void;
}) {
  const [name, setName] = React.useState("");
  const [quantity, setQuantity] = React.useState("1");
  const [cost, setCost] = React.useState("");
  const [error, setError] = React.useState("");
  const nameRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(nameRef, open);

  React.useEffect(() => {
    if (!open) return;
    setName(initialName);
    setQuantity("1");
    setCost("");
    setError("");
  }, [open, initialName]);

  function add() {
    const problem = genericLineProblem(name, quantity, cost);
    if (problem) {
      setError(problem);
      return;
    }
    onAdd(newLine(null, name.trim(), Number(quantity), Number(cost)));
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Articulo generico"
      description="Agregar un articulo que no esta en el catalogo"
      className="sm:max-w-md"
      testId="generic-item-dialog"
      initialFocus={nameRef}
      onSubmit={add}
      error={error}
      submitText="Agregar"
    >
      <Field htmlFor="gi-name" label="Nombre del articulo *">
        <Input
          id="gi-name"
          ref={nameRef}
          placeholder="Ej: Servicio de flete, Bolsas"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
      </Field>
      <div className="grid grid-cols-2 gap-3">
        <Field htmlFor="gi-quantity" label="Cantidad *">
          <NumberInput id="gi-quantity" step="0.01" min="0" value={quantity} onText={setQuantity} />
        </Field>
        <Field htmlFor="gi-cost" label="Costo unitario *">
          <NumberInput
            id="gi-cost"
            step="0.01"
            min="0"
            placeholder="0.00"
            value={cost}
            onText={setCost}
          />
        </Field>
      </div>
    </FormDialog>
  );
}
