import { Input, Label } from "../shared/kit/input";
import type { StoreForm } from "./shop-api";

type Labels = { address: string; phone: string };

// The four fields of the shop profile, shared by the setup, the settings tab
// and the header's dialog (which differ only in two labels' accents).
export function StoreFields({
  value,
  onChange,
  labels,
  autoFocus = false,
  placeholders = false,
}: {
  value: StoreForm;
  onChange: (next: StoreForm) => void;
  labels: Labels;
  autoFocus?: boolean;
  placeholders?: boolean;
}) {
  const field = (
    key: keyof Omit<StoreForm, "id">,
    label: string,
    placeholder: string,
    focus = false,
  ) => (
    <div className="grid gap-1.5">
      <Label htmlFor={`store-${key}`}>{label}</Label>
      <Input
        id={`store-${key}`}
        name={key}
        value={value[key]}
        autoFocus={focus}
        placeholder={placeholders ? placeholder : undefined}
        onChange={(e) => onChange({ ...value, [key]: e.target.value })}
      />
    </div>
  );
  return (
    <div className="grid gap-4">
      {field("name", "Nombre de la tienda *", "Ej: Abarrotes La Esperanza", autoFocus)}
      {field("owner_name", "Nombre del propietario", "Ej: María González")}
      {field("address", labels.address, "Ej: Calle 5 #123, Col. Centro")}
      {field("phone", labels.phone, "Ej: 555-123-4567")}
    </div>
  );
}
