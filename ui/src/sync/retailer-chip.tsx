import * as React from "react";
import type { RetailerRef } from "./ean-api";
import { fetchRetailerLogo } from "./ean-api";

// Logo address -> its data address, or null when fetching it failed. One
// map for the whole page, never cleared: a logo is asked for once while the
// interface stays loaded, a failed one too (unlike the back end's cache).
export const retailerLogoMemo = new Map<string, string | null>();
const pending = new Map<string, Promise<string | null>>();

function logoOf(url: string): Promise<string | null> {
  let p = pending.get(url);
  if (!p) {
    p = fetchRetailerLogo(url).then(
      (data) => data,
      () => null,
    );
    p.then((value) => {
      retailerLogoMemo.set(url, value);
      pending.delete(url);
    });
    pending.set(url, p);
  }
  return p;
}

// A retailer's name in small muted text, after its logo when there is one.
export function RetailerChip({ retailer }: { retailer: RetailerRef }) {
  const logo = retailer.logo;
  const [fetched, setFetched] = React.useState<{ url: string; src: string | null } | null>(null);

  React.useEffect(() => {
    if (!logo || retailerLogoMemo.has(logo)) return;
    let live = true;
    void logoOf(logo).then((src) => live && setFetched({ url: logo, src }));
    return () => {
      live = false;
    };
  }, [logo]);

  let src: string | null = null;
  if (logo) {
    if (retailerLogoMemo.has(logo)) src = retailerLogoMemo.get(logo) ?? null;
    else if (fetched?.url === logo) src = fetched.src;
  }

  return (
    <span data-slot="retailer-chip" className="inline-flex min-w-0 max-w-40 items-center gap-1">
      {src && (
        <img
          src={src}
          alt=""
          className="h-[14px] max-w-[28px] shrink-0 rounded-[3px] object-contain"
        />
      )}
      <span className="truncate text-xs text-muted-foreground">{retailer.nombre}</span>
    </span>
  );
}
