// Pieces every list screen draws the same way: the search field with its
// magnifier, the pager at the foot, a row's menu of actions with its
// deactivate / reactivate pair, and what shows while the list is read, when
// its read failed, or when it is empty.
import type * as React from "react";
import { AlertTriangle, MoreHorizontal, MoreVertical, RotateCw, Search } from "lucide-react";
import { Button } from "./kit/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "./kit/dropdown-menu";
import { Input } from "./kit/input";
import { Skeleton } from "./kit/skeleton";
import { Table } from "./kit/table";
import { cn } from "./utils";

// A text field with a magnifier at its left; `className` sizes the box, the
// rest goes to the input.
export function SearchField({
  className,
  ...input
}: Omit<React.ComponentProps<typeof Input>, "className"> & { className?: string }) {
  return (
    <div className={cn("relative", className)}>
      <Search className="pointer-events-none absolute left-2.5 top-1/2 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input className="pl-8" {...input} />
    </div>
  );
}

export function Pager({
  count,
  page,
  pages,
  onPage,
  testId = "pager",
  positionTestId = "pager-position",
}: {
  count: React.ReactNode;
  page: number;
  pages: number;
  onPage: (page: number) => void;
  testId?: string;
  positionTestId?: string;
}) {
  return (
    <div
      data-testid={testId}
      className="flex shrink-0 items-center justify-between border-t bg-white px-4 py-2 text-sm"
    >
      <span>{count}</span>
      <div className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => onPage(page - 1)}>
          Anterior
        </Button>
        <span data-testid={positionTestId} className="tabular-nums">
          {page} / {pages}
        </span>
        <Button
          variant="outline"
          size="sm"
          disabled={page >= pages}
          onClick={() => onPage(page + 1)}
        >
          Siguiente
        </Button>
      </div>
    </div>
  );
}

// The "..." button at a row's end and the menu it opens.
export function RowActions({
  label,
  horizontal = false,
  children,
}: {
  label: string;
  horizontal?: boolean;
  children: React.ReactNode;
}) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={label}>
          {horizontal ? <MoreHorizontal /> : <MoreVertical />}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">{children}</DropdownMenuContent>
    </DropdownMenu>
  );
}

// "Desactivar" on an active record, "Reactivar" on an inactive one.
export function ActiveToggleItem({
  active,
  onToggle,
}: {
  active: boolean;
  onToggle: (active: boolean) => void;
}) {
  return active ? (
    <DropdownMenuItem className="text-destructive" onSelect={() => onToggle(false)}>
      Desactivar
    </DropdownMenuItem>
  ) : (
    <DropdownMenuItem onSelect={() => onToggle(true)}>Reactivar</DropdownMenuItem>
  );
}

// Grey bars where a list's rows will be while it is read.
export function RowsLoading({
  rows,
  rowClassName = "h-10",
}: {
  rows: number;
  rowClassName?: string;
}) {
  return (
    <div className="grid gap-2" data-testid="rows-loading">
      {Array.from({ length: rows }, (_, i) => (
        <Skeleton key={i} className={rowClassName} />
      ))}
    </div>
  );
}

// A read that failed, shown where its answer would be for as long as it is
// not read again: what could not be read, the error's own text and a retry.
// A failed list must not read as an empty one.
export function ReadFailed({
  title,
  error,
  onRetry,
  className,
  testId = "read-failed",
}: {
  title: string;
  error: string;
  onRetry?: () => void;
  className?: string;
  testId?: string;
}) {
  return (
    <div
      role="alert"
      data-testid={testId}
      className={cn(
        "flex flex-wrap items-start gap-x-3 gap-y-2 rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800",
        className,
      )}
    >
      <AlertTriangle className="mt-0.5 size-4 shrink-0" />
      <div className="min-w-0 flex-1 basis-40">
        <p className="font-medium">{title}</p>
        <p className="break-words text-red-700 [overflow-wrap:anywhere]">{error}</p>
      </div>
      {onRetry && (
        <Button type="button" variant="outline" size="sm" className="shrink-0" onClick={onRetry}>
          <RotateCw /> Reintentar
        </Button>
      )}
    </div>
  );
}

// What an empty list shows instead: its icon and a line or two.
export function EmptyList({ children }: { children: React.ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 py-16 text-muted-foreground">{children}</div>
  );
}

// A list's table in its white bordered box.
export function ListTable({
  className,
  children,
}: {
  className?: string;
  children: React.ReactNode;
}) {
  return (
    <div className="rounded-lg border bg-white">
      <Table className={className}>{children}</Table>
    </div>
  );
}

// A record's list inside its dialog (a sale's or an order's lines, an
// account's entries): its title with how many there are, over the table.
export function CountedSection({
  title,
  count,
  children,
}: {
  title: string;
  count: number;
  children: React.ReactNode;
}) {
  return (
    <div className="grid gap-2">
      <h3 className="text-sm font-medium">{`${title} (${count})`}</h3>
      {children}
    </div>
  );
}
