// "Clientes": customers with an account, what they owe and what they pay.
import * as React from "react";
import { toast } from "sonner";
import { Plus, Users } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { DropdownMenuItem } from "../shared/kit/dropdown-menu";
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ListTable } from "../shared/list-parts";
import { PageHeader } from "../shared/page-header";
import {
  ActiveToggleItem,
  EmptyList,
  Pager,
  RowActions,
  RowsLoading,
  SearchField,
} from "../shared/list-parts";
import { useConfirm } from "../shared/confirm";
import { useRead } from "../shared/use-read";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import { CustomerFormDialog } from "./customer-form-dialog";
import { CustomerAccountDialog } from "./customer-account-dialog";
import { listCustomers, setCustomerActive, type CustomerWithBalance } from "./customers-api";

const PER_PAGE = 50;

export function CustomersScreen() {
  const confirm = useConfirm();
  const [page, setPage] = React.useState(1);
  const [typed, setTyped] = React.useState("");
  const [search, setSearch] = React.useState("");
  const [onlyDebtors, setOnlyDebtors] = React.useState(false);
  const [includeInactive, setIncludeInactive] = React.useState(false);
  const [form, setForm] = React.useState<{ open: boolean; id: number | null }>({
    open: false,
    id: null,
  });
  const [accountId, setAccountId] = React.useState<number | null>(null);

  React.useEffect(() => {
    const t = window.setTimeout(() => {
      setSearch(typed);
      setPage(1);
    }, 200);
    return () => window.clearTimeout(t);
  }, [typed]);

  const {
    data: result,
    loading,
    reload,
  } = useRead(
    () => {
      const q = search.trim();
      return listCustomers({
        page,
        perPage: PER_PAGE,
        search: q === "" ? null : q,
        onlyDebtors,
        includeInactive,
      });
    },
    [page, search, onlyDebtors, includeInactive],
    { failText: "Error al cargar clientes" },
  );

  async function setActive(c: CustomerWithBalance, active: boolean) {
    if (!active) {
      const ok = await confirm({
        titulo: `¿Desactivar a "${c.name}"?`,
        detalle:
          'Deja de aparecer al cobrar y al dar fiado. Puedes reactivarlo después desde "Mostrar inactivos"; su cuenta y su historial se conservan.',
        confirmar: "Desactivar cliente",
        destructivo: true,
      });
      if (!ok) return;
    }
    try {
      await setCustomerActive(c.id, active);
      reload();
      toast.success(active ? "Cliente reactivado" : "Cliente desactivado");
    } catch {
      toast.error(active ? "Error al reactivar cliente" : "Error al desactivar cliente");
    }
  }

  const pages = result ? Math.ceil(result.total / PER_PAGE) : 0;
  const rows = result?.items ?? [];

  return (
    <div className="flex h-full flex-col" data-testid="customers-screen">
      <PageHeader
        title="Clientes"
        description="Clientes con cuenta: lo que deben y lo que van abonando."
        actions={
          <Button onClick={() => setForm({ open: true, id: null })}>
            <Plus /> Nuevo cliente
          </Button>
        }
      >
        <div className="flex flex-wrap items-center gap-2">
          <SearchField
            className="w-72"
            placeholder="Buscar cliente por nombre o telefono..."
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
          />
          <Button
            variant="outline"
            size="sm"
            onClick={() => {
              setOnlyDebtors((v) => !v);
              setPage(1);
            }}
          >
            {onlyDebtors ? "Todos los clientes" : "Solo con deuda"}
          </Button>
          <Button
            variant="outline"
            size="sm"
            onClick={() => {
              setIncludeInactive((v) => !v);
              setPage(1);
            }}
          >
            {includeInactive ? "Ocultar inactivos" : "Mostrar inactivos"}
          </Button>
          {result && (
            <div className="ml-auto text-sm">
              Total por cobrar{" "}
              <span
                data-testid="total-debt"
                className={cn(
                  "font-bold tabular-nums",
                  result.total_debt > 0 ? "text-red-600" : "text-emerald-600",
                )}
              >
                {formatMoney(result.total_debt)}
              </span>
            </div>
          )}
        </div>
      </PageHeader>
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        {loading && !result ? (
          <RowsLoading rows={6} />
        ) : rows.length === 0 ? (
          <EmptyList>
            <Users className="size-10 opacity-50" />
            {onlyDebtors ? (
              <p>Nadie te debe nada ahora mismo</p>
            ) : (
              <>
                <p>No hay clientes registrados</p>
                <Button variant="link" onClick={() => setForm({ open: true, id: null })}>
                  Registrar primer cliente
                </Button>
              </>
            )}
          </EmptyList>
        ) : (
          // Fixed columns: a long name or phone is cut in its own column
          // and never pushes the figures or the menu out of the window.
          <ListTable className="table-fixed">
            <TableHeader>
              <TableRow>
                <TableHead>Nombre</TableHead>
                <TableHead className="w-40">Teléfono</TableHead>
                <TableHead className="w-28 text-right">Límite</TableHead>
                <TableHead className="w-28 text-right">Saldo</TableHead>
                <TableHead className="w-12" />
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.map((c) => (
                <TableRow
                  key={c.id}
                  data-customer={c.id}
                  className={cn("cursor-pointer", !c.is_active && "opacity-50")}
                  onClick={() => setAccountId(c.id)}
                >
                  <TableCell className="font-medium">
                    <div className="flex min-w-0 items-center gap-2">
                      <span className="truncate" title={c.name} data-slot="customer-name">
                        {c.name}
                      </span>
                      {!c.is_active && <Badge variant="outline">Inactivo</Badge>}
                    </div>
                  </TableCell>
                  <TableCell className="truncate" title={c.phone ?? undefined}>
                    {c.phone ?? "—"}
                  </TableCell>
                  <TableCell className="truncate text-right tabular-nums">
                    {c.credit_limit === null ? "Sin límite" : formatMoney(c.credit_limit)}
                  </TableCell>
                  <TableCell className="truncate text-right tabular-nums" data-slot="balance">
                    {c.balance > 0 ? (
                      <span className="font-semibold text-red-600">{formatMoney(c.balance)}</span>
                    ) : (
                      <span className="text-muted-foreground">$0.00</span>
                    )}
                  </TableCell>
                  <TableCell onClick={(e) => e.stopPropagation()}>
                    <RowActions label="Acciones">
                      <DropdownMenuItem onSelect={() => setAccountId(c.id)}>
                        Estado de cuenta
                      </DropdownMenuItem>
                      <DropdownMenuItem onSelect={() => setForm({ open: true, id: c.id })}>
                        Editar
                      </DropdownMenuItem>
                      <ActiveToggleItem
                        active={c.is_active}
                        onToggle={(active) => void setActive(c, active)}
                      />
                    </RowActions>
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </ListTable>
        )}
      </div>
      {pages > 1 && result && (
        <Pager
          count={
            <>
              {result.total} cliente{result.total === 1 ? "" : "s"}
            </>
          }
          page={page}
          pages={pages}
          onPage={setPage}
        />
      )}
      <CustomerFormDialog
        open={form.open}
        customerId={form.id}
        onClose={() => setForm({ open: false, id: null })}
        onSaved={() => {
          setForm({ open: false, id: null });
          reload();
          toast.success("Cliente guardado");
        }}
      />
      <CustomerAccountDialog
        customerId={accountId}
        onClose={() => setAccountId(null)}
        onChanged={reload}
      />
    </div>
  );
}
