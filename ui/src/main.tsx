import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { AppErrorBoundary } from "./shared/frame/app-error-boundary";
import { ConfirmProvider } from "./shared/confirm";
import { AppRoot } from "./app/app-root";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppErrorBoundary>
        <ConfirmProvider>
          <AppRoot />
        </ConfirmProvider>
      </AppErrorBoundary>
    </StrictMode>,
  );
}
