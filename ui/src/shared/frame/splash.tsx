import { PRODUCT_NAME } from "../identity";

export function Splash() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 bg-background">
      <div className="flex size-16 items-center justify-center rounded-2xl bg-gradient-to-br from-primary to-indigo-600 text-3xl font-bold text-white shadow-lg">
        {PRODUCT_NAME.charAt(0).toUpperCase()}
      </div>
      <p className="text-sm text-muted-foreground">Cargando...</p>
    </div>
  );
}
