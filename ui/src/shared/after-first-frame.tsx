import * as React from "react";

// What the first screen does not draw (its closed dialogs) is mounted, and
// its script loaded, once that screen has been painted: the start spends
// its time on what the cashier sees. A dialog asked for sooner (a key in
// the very first instant) mounts at once all the same, and shows as soon as
// its script is in, a few milliseconds from memory. Its state lives with
// whoever opens it, so nothing asked for meanwhile is lost.
let painted = false;
let firstFrame: Promise<void> | undefined;

function whenFirstFramePainted(): Promise<void> {
  firstFrame ??= new Promise<void>((resolve) => {
    // The task after the first animation frame: that frame is painted.
    requestAnimationFrame(() => setTimeout(resolve));
  }).then(() => {
    painted = true;
  });
  return firstFrame;
}

export function AfterFirstFrame({
  now = false,
  children,
}: {
  // Mount at once: the dialog is open.
  now?: boolean;
  children: React.ReactNode;
}) {
  const [ready, setReady] = React.useState(painted);
  React.useEffect(() => {
    if (ready) return;
    let live = true;
    void whenFirstFramePainted().then(() => {
      if (live) setReady(true);
    });
    return () => {
      live = false;
    };
  }, [ready]);
  if (!ready && !now) return null;
  return <React.Suspense fallback={null}>{children}</React.Suspense>;
}
