// How a sample sale's ticket comes out with the header and footer as they
// are being typed, before they are saved: asked of the back end 200 ms after
// the last change, the shop's footer lines highlighted.
import * as React from "react";
import { renderSampleTicket } from "./printing-api";
import { sampleLines, trimmedOrNull } from "./panel-logic";

export const SAMPLE_PAUSE_MS = 200;

export function SampleTicketPreview({
  header,
  footer,
  width,
}: {
  header: string;
  footer: string;
  width: number;
}) {
  const [sample, setSample] = React.useState<string | null>(null);

  React.useEffect(() => {
    // An answer that arrives after a newer change is dropped.
    let current = true;
    const timer = window.setTimeout(() => {
      renderSampleTicket(trimmedOrNull(header), trimmedOrNull(footer), width).then(
        (text) => current && setSample(text),
        () => current && setSample(null),
      );
    }, SAMPLE_PAUSE_MS);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
  }, [header, footer, width]);

  if (sample === null) return null;
  const { lines, footer: footerLines } = sampleLines(sample);
  return (
    <div className="min-w-0 space-y-2" data-testid="sample-ticket">
      <p className="text-sm font-medium">Así sale tu ticket (venta de ejemplo)</p>
      <div className="max-h-[28rem] overflow-auto rounded-md border bg-white p-3 shadow-sm">
        <div className="w-max min-w-full">
          {lines.map((line, i) => (
            <div
              key={i}
              data-footer={footerLines.has(i) || undefined}
              className={
                "whitespace-pre font-mono text-[11px] leading-tight" +
                (footerLines.has(i) ? " bg-primary/10" : "")
              }
            >
              {line === "" ? " " : line}
            </div>
          ))}
        </div>
      </div>
      {footerLines.size > 0 && (
        <p className="flex items-center gap-2 text-xs text-muted-foreground">
          <span className="inline-block size-3 bg-primary/25" aria-hidden="true" />
          Tu pie
        </p>
      )}
    </div>
  );
}
