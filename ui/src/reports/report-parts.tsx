// Small pieces the report panels share: the sale's status badge, the figure
// cards, the notice of a read that failed, and a paged list with its states.
import type * as React from "react";
import { Badge } from "../shared/kit/badge";
import { Skeleton } from "../shared/kit/skeleton";
import { EmptyList, Pager, ReadFailed, RowsLoading } from "../shared/list-parts";
import { cn } from "../shared/utils";

export function SaleStatusBadge({ status }: { status: string }) {
  return status === "completed" ? (
    <Badge className="bg-emerald-600">Completada</Badge>
  ) : (
    <Badge variant="destructive">Cancelada</Badge>
  );
}

export function FigureCard({
  label,
  value,
  valueClassName,
  testId,
}: {
  label: string;
  value: string;
  valueClassName?: string;
  testId?: string;
}) {
  return (
    <div data-slot="figure" className="min-w-0 rounded-xl border bg-white px-4 py-3 shadow-sm">
      <div className="truncate text-xs font-medium text-muted-foreground">{label}</div>
      <div
        data-testid={testId}
        className={cn("mt-1 truncate text-2xl font-semibold tabular-nums", valueClassName)}
      >
        {value}
      </div>
    </div>
  );
}

export function FigureCardsLoading() {
  return (
    <div className="grid grid-cols-4 gap-3">
      {Array.from({ length: 4 }, (_, i) => (
        <Skeleton key={i} className="h-[76px] rounded-xl" />
      ))}
    </div>
  );
}

// A read that failed says so in place of what it would have shown: an empty
// list there would read as "nothing happened", which is not what is known.
export function LoadError({
  title,
  detail,
  onRetry,
  className,
}: {
  title: string;
  detail: string;
  onRetry?: () => void;
  className?: string;
}) {
  return (
    <ReadFailed
      title={title}
      error={detail}
      onRetry={onRetry}
      className={className}
      testId="load-error"
    />
  );
}

// A page of a list read from the back end: the failure with its retry, grey
// rows while it is read, the empty block, or the rows; and the pager below
// when there is more than one page.
export function PagedList<P extends { items: unknown[]; total: number }>({
  error,
  failTitle,
  onRetry,
  result,
  loadingRows,
  empty,
  count,
  page,
  pages,
  onPage,
  children,
}: {
  error: string | null;
  failTitle: string;
  onRetry: () => void;
  result: P | null;
  loadingRows: number;
  empty: React.ReactNode;
  count: React.ReactNode;
  page: number;
  pages: number;
  onPage: (page: number) => void;
  children: (result: P) => React.ReactNode;
}) {
  return (
    <>
      <div className="min-h-0 flex-1 overflow-y-auto px-6 pb-4">
        {error !== null ? (
          <LoadError title={failTitle} detail={error} onRetry={onRetry} />
        ) : !result ? (
          <RowsLoading rows={loadingRows} />
        ) : result.items.length === 0 ? (
          <EmptyList>{empty}</EmptyList>
        ) : (
          children(result)
        )}
      </div>
      {error === null && result && pages > 1 && (
        <Pager count={count} page={page} pages={pages} onPage={onPage} />
      )}
    </>
  );
}
