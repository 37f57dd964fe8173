// The "Inventario" tab of the purchases view: the catalogue's stock panel
// (sold-out and low products, conciliation, quick adjustments).
import { InventoryPanel } from "../catalog/panels";

export function InventoryTab() {
  return (
    <div className="flex min-h-0 flex-1 flex-col" data-testid="inventory-tab">
      <InventoryPanel />
    </div>
  );
}
