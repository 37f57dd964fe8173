import * as React from "react";
import { cn } from "../shared/utils";
import { productImageCache, readProductImage, subscribeProductImage } from "./product-image-cache";

// A product's small picture, or the first letter of its name.
export function ProductThumb({
  productId,
  name,
  className,
}: {
  productId: number | null;
  name: string;
  className?: string;
}) {
  const [src, setSrc] = React.useState<string | null>(() =>
    productId !== null ? (productImageCache.get(productId) ?? null) : null,
  );
  const [reloads, setReloads] = React.useState(0);

  React.useEffect(() => {
    if (productId === null) return;
    return subscribeProductImage(productId, () => setReloads((n) => n + 1));
  }, [productId]);

  React.useEffect(() => {
    let live = true;
    if (productId === null) {
      setSrc(null);
      return;
    }
    if (productImageCache.has(productId)) {
      setSrc(productImageCache.get(productId) ?? null);
      return;
    }
    readProductImage(productId).then(
      (value) => {
        productImageCache.set(productId, value);
        if (live) setSrc(value);
      },
      () => {
        if (live) setSrc(null);
      },
    );
    return () => {
      live = false;
    };
  }, [productId, reloads]);

  const initial = name.trim().charAt(0).toUpperCase() || "?";
  return (
    <div
      data-slot="product-thumb"
      className={cn(
        "flex size-9 shrink-0 items-center justify-center overflow-hidden rounded-md border bg-muted",
        className,
      )}
    >
      {src ? (
        <img src={src} alt="" className="size-full object-contain" />
      ) : (
        <span className="text-xs font-medium text-muted-foreground">{initial}</span>
      )}
    </div>
  );
}
