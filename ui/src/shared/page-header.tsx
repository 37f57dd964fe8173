import * as React from "react";
import { cn } from "./utils";

type PageHeaderProps = {
  title: string;
  description?: string;
  actions?: React.ReactNode;
  children?: React.ReactNode;
};

export function PageHeader({ title, description, actions, children }: PageHeaderProps) {
  return (
    <div data-slot="page-header" className="border-b bg-white px-6 pt-5 pb-3">
      <div className="flex items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
          {description && <p className="mt-1 text-sm text-muted-foreground">{description}</p>}
        </div>
        {actions && <div className="flex shrink-0 items-center gap-2">{actions}</div>}
      </div>
      {children && <div className="mt-4">{children}</div>}
    </div>
  );
}

type SectionTabsProps<K extends string> = {
  items: ReadonlyArray<{ key: K; label: string }>;
  current: K;
  onChange: (key: K) => void;
};

export function SectionTabs<K extends string>({ items, current, onChange }: SectionTabsProps<K>) {
  return (
    <nav aria-label="Apartados de la sección" className="flex flex-wrap gap-1">
      {items.map((item) => {
        const active = item.key === current;
        return (
          <button
            key={item.key}
            type="button"
            aria-current={active ? "page" : undefined}
            data-key={item.key}
            onClick={() => onChange(item.key)}
            className={cn(
              "rounded-md px-3 py-1.5 text-sm font-medium transition-colors",
              active
                ? "bg-primary/10 text-primary"
                : "text-muted-foreground hover:bg-accent hover:text-foreground",
            )}
          >
            {item.label}
          </button>
        );
      })}
    </nav>
  );
}
