// "Proveedores": who supplies the shop, when they come and what is owed to
// them. The search filters the loaded list without asking the back end.
import * as React from "react";
import { toast } from "sonner";
import { Plus, UserPlus } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { DropdownMenuItem } from "../shared/kit/dropdown-menu";
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ListTable } from "../shared/list-parts";
import { PageHeader } from "../shared/page-header";
import {
  ActiveToggleItem,
  EmptyList,
  RowActions,
  RowsLoading,
  SearchField,
} from "../shared/list-parts";
import { useConfirm } from "../shared/confirm";
import { useRead } from "../shared/use-read";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import { SupplierFormDialog } from "./supplier-form-dialog";
import { visitDaysText } from "./visit-schedule";
import {
  activateSupplier,
  deactivateSupplier,
  listSuppliers,
  type SupplierListItem,
} from "./suppliers-api";

const SHOW_INACTIVE = "Mostrar inactivos";

export function filterSuppliers(
  list: readonly SupplierListItem[],
  search: string,
): SupplierListItem[] {
  if (search === "") return [...list];
  const needle = search.toLowerCase();
  return list.filter((s) => s.name.toLowerCase().includes(needle));
}

export function SuppliersScreen() {
  const confirm = useConfirm();
  const [search, setSearch] = React.useState("");
  const [includeInactive, setIncludeInactive] = React.useState(false);
  const [dialog, setDialog] = React.useState<{ open: boolean; id: number | null }>({
    open: false,
    id: null,
  });
  const {
    data: list,
    loading,
    reload,
  } = useRead(() => listSuppliers(includeInactive), [includeInactive], {
    initial: [] as SupplierListItem[],
    failText: "Error al cargar proveedores",
  });

  async function deactivate(s: SupplierListItem) {
    const ok = await confirm({
      titulo: `¿Desactivar a "${s.name}"?`,
      detalle: `Deja de aparecer al registrar compras. Puedes reactivarlo después desde "${SHOW_INACTIVE}"; no se borra su historial.`,
      confirmar: "Desactivar proveedor",
      destructivo: true,
    });
    if (!ok) return;
    try {
      await deactivateSupplier(s.id);
      reload();
      toast.success("Proveedor desactivado");
    } catch (error) {
      console.error(error);
      toast.error("Error al desactivar proveedor");
    }
  }

  async function reactivate(s: SupplierListItem) {
    try {
      await activateSupplier(s.id);
      reload();
      toast.success("Proveedor reactivado");
    } catch (error) {
      console.error(error);
      toast.error("Error al reactivar proveedor");
    }
  }

  const rows = filterSuppliers(list, search);
  const openNew = () => setDialog({ open: true, id: null });

  return (
    <div className="flex h-full flex-col" data-testid="suppliers-screen">
      <PageHeader
        title="Proveedores"
        description="Quién te surte, qué día viene y cuánto se le debe."
      >
        <div className="flex items-center gap-2">
          <SearchField
            className="w-72"
            placeholder="Buscar proveedor..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <Button
            variant={includeInactive ? "default" : "outline"}
            size="sm"
            aria-pressed={includeInactive}
            onClick={() => setIncludeInactive((v) => !v)}
          >
            {includeInactive ? "Ocultar inactivos" : SHOW_INACTIVE}
          </Button>
          <div className="flex-1" />
          <Button onClick={openNew}>
            <Plus /> Nuevo proveedor
          </Button>
        </div>
      </PageHeader>
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        {loading && list.length === 0 ? (
          <RowsLoading rows={5} />
        ) : rows.length === 0 ? (
          <EmptyList>
            <UserPlus className="size-12 opacity-40" />
            <p>No hay proveedores registrados</p>
            <Button variant="link" onClick={openNew}>
              Registrar primer proveedor
            </Button>
          </EmptyList>
        ) : (
          <ListTable className="table-fixed">
            <TableHeader>
              <TableRow>
                <TableHead>Nombre</TableHead>
                <TableHead className="w-36">Teléfono</TableHead>
                <TableHead className="w-44">Días de visita</TableHead>
                <TableHead className="w-36">Condiciones</TableHead>
                <TableHead className="w-32 text-right">Saldo pendiente</TableHead>
                <TableHead className="w-12" />
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.map((s) => {
                const visits = visitDaysText(s.visit_day);
                return (
                  <TableRow
                    key={s.id}
                    data-supplier={s.id}
                    className={cn("cursor-pointer", !s.is_active && "opacity-60")}
                    onClick={() => setDialog({ open: true, id: s.id })}
                  >
                    <TableCell>
                      <div className="flex min-w-0 items-center gap-2">
                        <span className="truncate font-medium" title={s.name}>
                          {s.name}
                        </span>
                        {!s.is_active && (
                          <Badge variant="secondary" className="text-muted-foreground">
                            Inactivo
                          </Badge>
                        )}
                      </div>
                    </TableCell>
                    <TableCell className="truncate" title={s.contact_phone ?? undefined}>
                      {s.contact_phone ?? "—"}
                    </TableCell>
                    <TableCell className="truncate" title={visits} data-slot="visit-days">
                      {visits}
                    </TableCell>
                    <TableCell className="truncate" title={s.payment_terms ?? undefined}>
                      {s.payment_terms ?? "—"}
                    </TableCell>
                    <TableCell className="text-right tabular-nums" data-slot="pending">
                      {s.pending_amount > 0 ? (
                        <Badge variant="destructive">{formatMoney(s.pending_amount)}</Badge>
                      ) : (
                        <span className="text-muted-foreground">$0.00</span>
                      )}
                    </TableCell>
                    <TableCell onClick={(e) => e.stopPropagation()}>
                      <RowActions label={`Acciones de ${s.name}`}>
                        <DropdownMenuItem onSelect={() => setDialog({ open: true, id: s.id })}>
                          Editar
                        </DropdownMenuItem>
                        <ActiveToggleItem
                          active={s.is_active}
                          onToggle={(active) => void (active ? reactivate(s) : deactivate(s))}
                        />
                      </RowActions>
                    </TableCell>
                  </TableRow>
                );
              })}
            </TableBody>
          </ListTable>
        )}
      </div>
      <SupplierFormDialog
        open={dialog.open}
        supplierId={dialog.id}
        onClose={() => setDialog({ open: false, id: null })}
        onSaved={() => {
          setDialog({ open: false, id: null });
          reload();
          toast.success("Proveedor guardado");
        }}
      />
    </div>
  );
}
