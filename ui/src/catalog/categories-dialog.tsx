// The categories, kept from the catalogue: add, rename, delete. The dialog
// holds no list of its own; it shows the one its parent passes and asks the
// parent to read it again after every change.
import * as React from "react";
import { toast } from "sonner";
import { Check, Pencil, Trash2, X } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Input } from "../shared/kit/input";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { useConfirm } from "../shared/confirm";
import { errorText } from "../shared/invoke";
import { createCategory, deleteCategory, updateCategory, type Category } from "./catalog-api";

export function CategoriesDialog({
  open,
  onClose,
  categories,
  onChanged,
}: {
  open: boolean;
  onClose: () => void;
  categories: Category[];
  onChanged: () => void;
}) {
  const confirm = useConfirm();
  const [newName, setNewName] = React.useState("");
  const [renaming, setRenaming] = React.useState<{ id: number; text: string } | null>(null);
  const [busy, setBusy] = React.useState(false);

  async function create() {
    const name = newName.trim();
    if (name === "" || busy) return;
    setBusy(true);
    try {
      await createCategory(name);
      setNewName("");
      onChanged();
      toast.success("Categoria creada");
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  }

  async function rename() {
    if (!renaming || busy) return;
    const name = renaming.text.trim();
    if (name === "") return;
    setBusy(true);
    try {
      await updateCategory(renaming.id, name);
      setRenaming(null);
      onChanged();
      toast.success("Categoria actualizada");
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  }

  async function remove(category: Category) {
    const ok = await confirm({
      titulo: `¿Eliminar la categoría "${category.name}"?`,
      detalle: "Los productos que la usan se quedan sin categoría. No se borra ningún producto.",
      confirmar: "Eliminar categoría",
      destructivo: true,
    });
    if (!ok) return;
    try {
      await deleteCategory(category.id);
      onChanged();
      toast.success("Categoria eliminada");
    } catch (error) {
      toast.error(errorText(error));
    }
  }

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent
        className="sm:max-w-sm"
        data-testid="categories-dialog"
        onEscapeKeyDown={(e) => {
          // Escape while renaming leaves the rename, not the dialog.
          if (!renaming) return;
          e.preventDefault();
          setRenaming(null);
        }}
      >
        <DialogHeader>
          <DialogTitle>Categorias</DialogTitle>
          <DialogDescription>Administra las categorias de productos</DialogDescription>
        </DialogHeader>
        <div className="flex gap-2">
          <Input
            aria-label="Nueva categoria"
            data-testid="new-category"
            placeholder="Nueva categoria..."
            value={newName}
            onChange={(e) => setNewName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                void create();
              }
            }}
          />
          <Button
            size="sm"
            className="h-9"
            disabled={busy || newName.trim() === ""}
            onClick={() => void create()}
          >
            Agregar
          </Button>
        </div>
        <div className="max-h-64 divide-y overflow-y-auto rounded-md border">
          {categories.length === 0 ? (
            <p className="p-4 text-center text-sm text-muted-foreground">No hay categorias</p>
          ) : (
            categories.map((c) =>
              renaming?.id === c.id ? (
                <div key={c.id} className="flex items-center gap-1 p-1.5" data-category={c.id}>
                  <Input
                    autoFocus
                    aria-label="Nombre de la categoria"
                    className="h-8"
                    value={renaming.text}
                    onChange={(e) => setRenaming({ id: c.id, text: e.target.value })}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") {
                        e.preventDefault();
                        void rename();
                      }
                    }}
                  />
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    aria-label="Guardar nombre"
                    disabled={busy}
                    onClick={() => void rename()}
                  >
                    <Check />
                  </Button>
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    aria-label="Cancelar cambio de nombre"
                    onClick={() => setRenaming(null)}
                  >
                    <X />
                  </Button>
                </div>
              ) : (
                <div
                  key={c.id}
                  className="flex items-center gap-1 py-1 pr-1.5 pl-3"
                  data-category={c.id}
                >
                  <span className="min-w-0 flex-1 truncate text-sm" title={c.name}>
                    {c.name}
                  </span>
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    aria-label={`Renombrar ${c.name}`}
                    data-action="rename"
                    className="text-muted-foreground"
                    onClick={() => setRenaming({ id: c.id, text: c.name })}
                  >
                    <Pencil />
                  </Button>
                  <Button
                    variant="ghost"
                    size="icon-sm"
                    aria-label={`Eliminar ${c.name}`}
                    data-action="delete"
                    className="text-muted-foreground hover:text-destructive"
                    onClick={() => void remove(c)}
                  >
                    <Trash2 />
                  </Button>
                </div>
              ),
            )
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
