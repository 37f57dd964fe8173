// The state behind a product search field: the typed text, and after a pause
// with no key the code looked up (a hit is taken at once) and then the names
// listed, with one row highlighted. Every change, Enter and reset raises the
// generation; an answer that carries an older one is dropped, so a slow
// search never shows or picks a stale product.
import * as React from "react";
import { invoke } from "./invoke";
import type { ProductSearchItem } from "./wire.gen";

export function useProductSearch({
  pauseMs,
  limit,
  onFound,
}: {
  pauseMs: number;
  limit: number;
  // A pause lookup that found the typed code; the field is emptied first.
  onFound: (product: ProductSearchItem) => void;
}) {
  const [text, setText] = React.useState("");
  const [rows, setRows] = React.useState<ProductSearchItem[]>([]);
  const [open, setOpen] = React.useState(false);
  const [highlight, setHighlight] = React.useState(0);
  const latest = React.useRef("");
  const generation = React.useRef(0);
  const timer = React.useRef<number | undefined>(undefined);
  // Closing the list a moment after the field loses focus lets a click on a
  // row land first; the timer must not outlive the field.
  const blurTimer = React.useRef<number | undefined>(undefined);
  // The text the rows on show were searched for.
  const listedFor = React.useRef("");
  const shown = React.useRef({ rows, open, highlight });
  shown.current = { rows, open, highlight };
  const found = React.useRef(onFound);
  found.current = onFound;

  const reset = React.useCallback(() => {
    latest.current = "";
    listedFor.current = "";
    generation.current += 1;
    window.clearTimeout(timer.current);
    setText("");
    setRows([]);
    setOpen(false);
    setHighlight(0);
  }, []);

  const search = React.useCallback(
    async (mine: number) => {
      const query = latest.current.trim();
      if (!query) {
        setRows([]);
        setOpen(false);
        return;
      }
      try {
        const product = await invoke("find_product_by_barcode", { barcode: query });
        if (generation.current !== mine) return;
        if (product) {
          reset();
          found.current(product);
          return;
        }
        const list = await invoke("search_products", { query, limit });
        if (generation.current !== mine) return;
        listedFor.current = latest.current;
        setRows(list);
        setOpen(list.length > 0);
        setHighlight(0);
      } catch (error) {
        console.error(error);
      }
    },
    [limit, reset],
  );

  const change = React.useCallback(
    (next: string) => {
      latest.current = next;
      generation.current += 1;
      const mine = generation.current;
      setText(next);
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => void search(mine), pauseMs);
    },
    [search, pauseMs],
  );

  React.useEffect(
    () => () => {
      window.clearTimeout(timer.current);
      window.clearTimeout(blurTimer.current);
    },
    [],
  );

  // The arrows move the highlight and Escape empties the field; answers
  // whether the key was one of those.
  function listKey(e: React.KeyboardEvent<HTMLInputElement>): boolean {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setHighlight((h) => Math.min(h + 1, Math.max(rows.length - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setHighlight((h) => Math.max(h - 1, 0));
    } else if (e.key === "Escape") {
      reset();
    } else {
      return false;
    }
    return true;
  }

  function closeSoon() {
    window.clearTimeout(blurTimer.current);
    blurTimer.current = window.setTimeout(() => setOpen(false), 200);
  }

  // The field has the focus again: a close still waiting is called off and
  // the rows already found show again.
  function reopen() {
    window.clearTimeout(blurTimer.current);
    if (rows.length > 0) setOpen(true);
  }

  // The highlighted row of the list on show, if one is; with `sameText`,
  // only when the list was searched for the text as it now is.
  const choice = React.useCallback((sameText: boolean): ProductSearchItem | undefined => {
    const { rows: onShow, open: isOpen, highlight: at } = shown.current;
    if (!isOpen || onShow.length === 0) return undefined;
    if (sameText && listedFor.current !== latest.current) return undefined;
    return onShow[Math.min(at, onShow.length - 1)];
  }, []);

  // Enter takes over from the pause: its lookup is called off and any answer
  // still on its way dropped. Answers whether something else (a key, a
  // reset, another Enter) has taken over since.
  const takeOver = React.useCallback((): (() => boolean) => {
    window.clearTimeout(timer.current);
    generation.current += 1;
    const mine = generation.current;
    return () => generation.current !== mine;
  }, []);

  return {
    text,
    // The rows on show: none while the list is closed.
    listed: open ? rows : [],
    highlight,
    setHighlight,
    // The text as last typed, before the next render shows it.
    latest: React.useCallback(() => latest.current, []),
    change,
    reset,
    listKey,
    closeSoon,
    reopen,
    choice,
    takeOver,
  };
}
