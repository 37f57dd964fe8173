// Long lists drawn only where they can be seen: the rows in view of their
// scrolling box, a dozen more on each side, and empty space of the right
// height for the rest, so a day of thousands of sales opens as fast as a
// day of ten and scrolls the same. Rows are measured once drawn (a wrapped
// text makes a row taller); the estimate only places the ones not yet seen.
//
// The scrolling box is the nearest around the list marked
// `data-rows-scroller` (found once drawn, so it may be drawn by the same
// component as the list). The list need not start at the top of that box (its table's head,
// figures or a notice may come first): where it starts is read again when
// the rows change, and when `layoutKey` does (what comes first changed).
// Focus moves as before: a row taken by the keyboard is scrolled into view,
// and the rows after it are then drawn.
import * as React from "react";
import { useVirtualizer, type VirtualItem } from "@tanstack/react-virtual";
import { TableBody } from "./kit/table";

const OVERSCAN = 12;

export const ROWS_SCROLLER = { "data-rows-scroller": "" };

export function useVirtualRows<E extends HTMLElement>({
  count,
  estimateSize,
  layoutKey,
}: {
  count: number;
  estimateSize: number;
  layoutKey?: unknown;
}) {
  const startRef = React.useRef<E>(null);
  const scroller = React.useCallback(
    () => startRef.current?.closest<HTMLElement>("[data-rows-scroller]") ?? null,
    [],
  );
  const [margin, setMargin] = React.useState(0);
  React.useLayoutEffect(() => {
    const box = scroller();
    const start = startRef.current;
    if (!box || !start) return;
    const at = start.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
    setMargin((previous) => (Math.abs(previous - at) < 0.5 ? previous : at));
  }, [count, scroller, layoutKey]);
  // The virtualizer answers fresh functions on each drawing, which the
  // compiler's memoising would keep stale; nothing here is memoised.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: scroller,
    estimateSize: () => estimateSize,
    overscan: OVERSCAN,
    scrollMargin: margin,
  });
  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items[items.length - 1];
  return {
    startRef,
    items,
    // The empty space standing for the rows before and after those drawn.
    before: first ? first.start - margin : 0,
    after: last ? virtualizer.getTotalSize() - (last.end - margin) : 0,
    measure: virtualizer.measureElement,
  };
}

function Spacer({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true" data-slot="virtual-spacer">
      <td colSpan={columns} style={{ height, padding: 0, border: 0 }} />
    </tr>
  );
}

// A table body of `rows` drawn as above, inside a box marked ROWS_SCROLLER. `renderRow` draws one row; it must
// put `index` in the row's data-index and `ref` on it, so that it is measured.
export function VirtualTableBody<T>({
  rows,
  columns,
  estimateSize = 41,
  layoutKey,
  renderRow,
}: {
  rows: readonly T[];
  columns: number;
  estimateSize?: number;
  layoutKey?: unknown;
  renderRow: (
    row: T,
    place: { index: number; ref: (el: Element | null) => void },
  ) => React.ReactNode;
}) {
  const v = useVirtualRows<HTMLTableSectionElement>({
    count: rows.length,
    estimateSize,
    layoutKey,
  });
  return (
    <TableBody ref={v.startRef}>
      <Spacer height={v.before} columns={columns} />
      {v.items.map((item: VirtualItem) =>
        renderRow(rows[item.index] as T, { index: item.index, ref: v.measure }),
      )}
      <Spacer height={v.after} columns={columns} />
    </TableBody>
  );
}

// The same for a list of plain boxes, one per row.
export function VirtualList<T>({
  rows,
  estimateSize,
  renderRow,
}: {
  rows: readonly T[];
  estimateSize: number;
  renderRow: (
    row: T,
    place: { index: number; ref: (el: Element | null) => void },
  ) => React.ReactNode;
}) {
  const v = useVirtualRows<HTMLDivElement>({ count: rows.length, estimateSize });
  return (
    <div ref={v.startRef}>
      {v.before > 0 && <div aria-hidden="true" style={{ height: v.before }} />}
      {v.items.map((item: VirtualItem) =>
        renderRow(rows[item.index] as T, { index: item.index, ref: v.measure }),
      )}
      {v.after > 0 && <div aria-hidden="true" style={{ height: v.after }} />}
    </div>
  );
}
