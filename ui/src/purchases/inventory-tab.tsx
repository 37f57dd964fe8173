// The "Inventario" tab of the purchases view. It is the catalogue's stock
// panel; until the catalogue offers it (its InventoryPanel, taking no
// inputs), this is the one spot that stands in for it: render the panel
// here and nothing else in the view changes.
import { Boxes } from "lucide-react";

export function InventoryTab() {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-3 text-muted-foreground"
      data-testid="inventory-tab"
    >
      <Boxes className="size-10 opacity-50" />
      <p className="text-sm">El inventario estará disponible pronto.</p>
    </div>
  );
}
