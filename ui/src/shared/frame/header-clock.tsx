import * as React from "react";
import { formatClockDate, formatTime } from "../format";

// Ticks on each whole minute rather than every second: the header shows
// minutes only, and a one-second timer would re-draw the header for nothing.
export function HeaderClock() {
  const [now, setNow] = React.useState(() => new Date());
  React.useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const schedule = () => {
      timer = setTimeout(
        () => {
          setNow(new Date());
          schedule();
        },
        60_000 - (Date.now() % 60_000),
      );
    };
    schedule();
    return () => clearTimeout(timer);
  }, []);
  return (
    <div
      data-testid="header-clock"
      className="flex flex-col items-end whitespace-nowrap leading-tight"
    >
      <span className="text-base font-semibold tabular-nums">{formatTime(now)}</span>
      <span className="text-xs text-muted-foreground">{formatClockDate(now)}</span>
    </div>
  );
}
