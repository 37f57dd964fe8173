import * as React from "react";
import { fetchSuggestionImage } from "./ean-api";

// A suggestion's picture in a 44 px square: "…" while it arrives, "—"
// without one or when it could not be fetched. An answer for an address
// the box no longer shows is dropped.
export function SuggestionThumb({ url }: { url: string | null }) {
  const [shown, setShown] = React.useState<{ url: string; src: string | null } | null>(null);

  React.useEffect(() => {
    if (!url) return;
    let live = true;
    fetchSuggestionImage(url).then(
      (src) => live && setShown({ url, src }),
      () => live && setShown({ url, src: null }),
    );
    return () => {
      live = false;
    };
  }, [url]);

  const current = url && shown?.url === url ? shown : null;
  let content: React.ReactNode;
  if (!url || (current && current.src === null)) content = "—";
  else if (!current) content = "…";
  else content = <img src={current.src ?? undefined} alt="" className="size-full object-contain" />;

  return (
    <div
      data-slot="suggestion-thumb"
      className="flex size-11 shrink-0 items-center justify-center overflow-hidden rounded-md border bg-muted text-xs text-muted-foreground"
    >
      {content}
    </div>
  );
}
