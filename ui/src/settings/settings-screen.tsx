import * as React from "react";
import { PageHeader, SectionTabs } from "../shared/page-header";
import { PrinterSettingsPanel } from "../printing/public";
import { StoreSettingsForm } from "../shop/public";
import { UsersPanel } from "../users/panels";
import { BackupPanel } from "../sync/panels";

// The view always opens on "Tienda".
type TabKey = "store" | "users" | "printer" | "backup";

const TABS: ReadonlyArray<{ key: TabKey; label: string }> = [
  { key: "store", label: "Tienda" },
  { key: "users", label: "Usuarios" },
  { key: "printer", label: "Impresora" },
  { key: "backup", label: "Respaldo" },
];

export function SettingsScreen({ onStoreUpdated }: { onStoreUpdated: () => void }) {
  const [tab, setTab] = React.useState<TabKey>("store");
  return (
    <div className="flex h-full min-h-0 flex-col">
      <PageHeader
        title="Ajustes"
        description="Datos de la tienda, usuarios, impresora de tickets y respaldo."
      >
        <SectionTabs items={TABS} current={tab} onChange={setTab} />
      </PageHeader>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {tab === "store" && <StoreSettingsForm onSaved={onStoreUpdated} />}
        {tab === "users" && <UsersPanel />}
        {tab === "backup" && <BackupPanel />}
        {tab === "printer" && <PrinterSettingsPanel />}
      </div>
    </div>
  );
}
