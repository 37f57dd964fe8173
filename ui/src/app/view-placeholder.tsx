import { Construction } from "lucide-react";
import { PageHeader } from "../shared/page-header";

// Stands in for a view whose screens are not part of this build yet.
export function ViewPlaceholder({ title }: { title: string }) {
  return (
    <div className="flex h-full flex-col">
      <PageHeader title={title} />
      <div className="flex flex-1 flex-col items-center justify-center gap-3 text-muted-foreground">
        <Construction className="size-10 opacity-60" />
        <p className="text-sm">Esta sección estará disponible pronto.</p>
      </div>
    </div>
  );
}
