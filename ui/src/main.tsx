import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { AppErrorBoundary } from "./shared/frame/app-error-boundary";
import { ConfirmProvider } from "./shared/confirm";
import { AppRoot } from "./app/app-root";
import { startFirstReads } from "./app/first-reads";

const firstReads = startFirstReads();
// A moment for the first reads, so that the first frame is the screen
// itself; a back end slower than that gets the splash meanwhile.
await firstReads.settle(150);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppErrorBoundary>
        <ConfirmProvider>
          <AppRoot firstReads={firstReads} />
        </ConfirmProvider>
      </AppErrorBoundary>
    </StrictMode>,
  );
}
