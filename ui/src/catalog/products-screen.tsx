// "Productos": the whole catalogue a page of 50 at a time, searched as the
// owner types, filtered by category and state; products created, edited,
// priced and counted from here.
//
// Rules easy to break: a list answer that arrives after a newer request was
// made is dropped, so a slow search never overwrites a faster later one; and
// a load that fails never reads as an empty catalogue.
import * as React from "react";
import { toast } from "sonner";
import { Package, Plus, RotateCw } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Skeleton } from "../shared/kit/skeleton";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { PageHeader } from "../shared/page-header";
import { EmptyList, Pager, SearchField } from "../shared/list-parts";
import { useRead } from "../shared/use-read";
import { requestAuthorization } from "../users/public";
import {
  listCategories,
  listProducts,
  listSuppliers,
  quickUpdatePrice,
  quickUpdateStock,
  setProductActive,
  type Category,
  type SupplierListItem,
} from "./catalog-api";
import { CategoriesDialog } from "./categories-dialog";
import { ProductFormDialog } from "./product-form-dialog";
import { ProductTable } from "./product-table";
import {
  SEARCH_DEBOUNCE_MS,
  foundText,
  pageCount,
  productQuery,
  type CategoryFilter,
} from "./product-rules";

// The guarded changes ask first; a refusal or a cancel drops the change
// without a word.
async function allowedToEdit(): Promise<boolean> {
  try {
    await requestAuthorization("can_edit_products");
    return true;
  } catch {
    return false;
  }
}

function categoryLabel(filter: CategoryFilter, categories: Category[]): string {
  if (filter === "all") return "Todas las categorias";
  if (filter === "uncategorized") return "Sin categoria";
  return categories.find((c) => String(c.id) === filter)?.name ?? "Categoria";
}

export function ProductsScreen() {
  const [typed, setTyped] = React.useState("");
  const [search, setSearch] = React.useState("");
  const [category, setCategory] = React.useState<CategoryFilter>("all");
  const [showInactive, setShowInactive] = React.useState(false);
  const [page, setPage] = React.useState(1);
  const [form, setForm] = React.useState<{ open: boolean; id: number | null }>({
    open: false,
    id: null,
  });
  const [categoriesOpen, setCategoriesOpen] = React.useState(false);

  // The debounced text takes the typed one 200 ms after the last key, and
  // the list starts again at page 1. Nothing is pending while they agree,
  // so a page chosen meanwhile is not reset.
  React.useEffect(() => {
    if (typed === search) return;
    const t = window.setTimeout(() => {
      setSearch(typed);
      setPage(1);
    }, SEARCH_DEBOUNCE_MS);
    return () => window.clearTimeout(t);
  }, [typed, search]);

  // Read as a layout effect: the request leaves as soon as the change is
  // committed instead of after the next frame is painted, a frame sooner.
  const {
    data: shown,
    loading,
    error: loadError,
    reload,
  } = useRead(
    () =>
      listProducts(productQuery({ page, search, category, showInactive })).then((found) => ({
        found,
        search,
      })),
    [page, search, category, showInactive],
    { failText: "Error al cargar productos", layout: true },
  );
  const result = shown?.found ?? null;
  // The search the rows on screen answer (the typed one may be newer).
  const shownSearch = shown?.search ?? "";

  const { data: categories, reload: loadCategories } = useRead(() => listCategories(), [], {
    initial: [] as Category[],
  });
  const { data: suppliers } = useRead(() => listSuppliers(), [], {
    initial: [] as SupplierListItem[],
  });

  const openForm = React.useCallback(async (id: number | null) => {
    if (await allowedToEdit()) setForm({ open: true, id });
  }, []);

  const setActive = React.useCallback(
    async (id: number, active: boolean) => {
      try {
        await setProductActive(id, active);
        reload();
        toast.success(active ? "Producto activado" : "Producto desactivado");
      } catch {
        toast.error(active ? "Error al activar producto" : "Error al desactivar producto");
      }
    },
    [reload],
  );

  const changePrice = React.useCallback(
    async (id: number, price: number) => {
      if (!(await allowedToEdit())) return;
      try {
        await quickUpdatePrice(id, price);
        reload();
        toast.success("Precio actualizado");
      } catch {
        toast.error("Error al actualizar precio");
      }
    },
    [reload],
  );

  const changeStock = React.useCallback(
    async (id: number, quantity: number, reason: string) => {
      if (!(await allowedToEdit())) return;
      try {
        await quickUpdateStock(id, quantity, reason);
        reload();
        toast.success("Stock actualizado");
      } catch {
        toast.error("Error al actualizar stock");
      }
    },
    [reload],
  );

  const pages = result ? pageCount(result.total) : 0;
  const rows = result?.items ?? [];

  let body: React.ReactNode;
  if (!result && loadError) {
    body = (
      <div
        className="flex flex-col items-center gap-2 py-16 text-center text-muted-foreground"
        data-testid="products-load-error"
      >
        <p className="font-medium text-destructive">No se pudieron cargar los productos</p>
        <p className="max-w-md break-words text-sm">{loadError}</p>
        <Button variant="outline" size="sm" onClick={reload}>
          <RotateCw /> Reintentar
        </Button>
      </div>
    );
  } else if (!result) {
    body = (
      <div className="grid gap-2" data-testid="products-loading">
        {Array.from({ length: 8 }, (_, i) => (
          <Skeleton key={i} className="h-11" />
        ))}
      </div>
    );
  } else if (rows.length === 0) {
    body = (
      <EmptyList>
        <Package className="size-10 opacity-50" />
        <p>No se encontraron productos</p>
        <Button variant="link" onClick={() => void openForm(null)}>
          Crear primer producto
        </Button>
      </EmptyList>
    );
  } else {
    body = (
      <div className="rounded-lg border bg-white">
        <ProductTable
          rows={rows}
          onEdit={(id) => void openForm(id)}
          onDeactivate={(id) => void setActive(id, false)}
          onActivate={(id) => void setActive(id, true)}
          onQuickPrice={(id, price) => void changePrice(id, price)}
          onQuickStock={(id, quantity, reason) => void changeStock(id, quantity, reason)}
        />
      </div>
    );
  }

  return (
    <div
      className="flex h-full flex-col"
      data-testid="products-screen"
      data-loading={loading ? "" : undefined}
      data-search={shownSearch}
      data-page={result?.page}
    >
      <PageHeader
        title="Productos"
        description="Tu catálogo: precios, costos y existencias de cada producto."
      >
        <div className="flex items-center gap-2">
          <SearchField
            className="w-64 min-w-0 shrink"
            data-testid="product-search"
            placeholder="Buscar por nombre o codigo..."
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
          />
          <Select
            value={category}
            onValueChange={(v) => {
              setCategory(v as CategoryFilter);
              setPage(1);
            }}
          >
            <SelectTrigger
              className="w-48 min-w-0 [&>span]:min-w-0 [&>span]:truncate"
              data-testid="category-filter"
            >
              <SelectValue>{categoryLabel(category, categories)}</SelectValue>
            </SelectTrigger>
            <SelectContent position="popper" className="max-w-80">
              <SelectItem value="all">Todas las categorias</SelectItem>
              <SelectItem value="uncategorized">Sin categoria</SelectItem>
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
          <Button
            variant={showInactive ? "default" : "outline"}
            onClick={() => {
              setShowInactive((v) => !v);
              setPage(1);
            }}
          >
            {showInactive ? "Mostrando inactivos" : "Solo activos"}
          </Button>
          <div className="ml-auto flex shrink-0 items-center gap-2">
            <Button variant="outline" onClick={() => setCategoriesOpen(true)}>
              Categorias
            </Button>
            <Button onClick={() => void openForm(null)}>
              <Plus /> Nuevo producto
            </Button>
          </div>
        </div>
      </PageHeader>
      {result && loadError && (
        <div
          role="alert"
          data-testid="products-load-error"
          className="flex items-center gap-3 border-b bg-red-50 px-6 py-2 text-sm text-red-700"
        >
          <span className="min-w-0 flex-1 break-words">
            La lista no se pudo actualizar: {loadError}
          </span>
          <Button variant="outline" size="sm" onClick={reload}>
            <RotateCw /> Reintentar
          </Button>
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-y-auto p-4">{body}</div>
      {pages > 1 && result && (
        <Pager
          count={foundText(result.total)}
          page={page}
          pages={pages}
          onPage={setPage}
          testId="products-footer"
          positionTestId="products-page"
        />
      )}
      <ProductFormDialog
        open={form.open}
        productId={form.id}
        categories={categories}
        suppliers={suppliers}
        onClose={() => setForm({ open: false, id: null })}
        onSaved={() => {
          setForm({ open: false, id: null });
          reload();
          toast.success("Producto guardado");
        }}
        onCategoriesChanged={loadCategories}
      />
      <CategoriesDialog
        open={categoriesOpen}
        onClose={() => setCategoriesOpen(false)}
        categories={categories}
        onChanged={() => {
          loadCategories();
          // The rows show category names: a rename or a deletion shows there too.
          reload();
        }}
      />
    </div>
  );
}
