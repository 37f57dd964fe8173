import * as React from "react";
import { Button } from "../kit/button";

type State = { error: unknown; generation: number };

// Catches rendering failures below it and offers to start the tree again.
// "Continuar" remounts the children from scratch (the start-up gate reads the
// shop again); the shared stores live outside the tree and keep their data.
export class AppErrorBoundary extends React.Component<{ children: React.ReactNode }, State> {
  state: State = { error: null, generation: 0 };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error ?? new Error("error") };
  }

  componentDidCatch(error: unknown, info: React.ErrorInfo) {
    console.error("Unhandled error in Kesto POS:", error, info.componentStack);
  }

  private resume = () => this.setState((s) => ({ error: null, generation: s.generation + 1 }));

  render() {
    if (this.state.error === null) {
      return <React.Fragment key={this.state.generation}>{this.props.children}</React.Fragment>;
    }
    return (
      <div role="alert" className="flex h-full items-center justify-center bg-background p-6">
        <div className="flex max-w-md flex-col items-center gap-4 text-center">
          <div className="flex size-14 items-center justify-center rounded-full bg-destructive/10 text-2xl font-bold text-destructive">
            !
          </div>
          <h1 className="text-xl font-semibold">Algo salio mal</h1>
          <p className="text-sm text-muted-foreground">
            Ocurrio un error inesperado. Puedes intentar continuar; si el problema persiste,
            reinicia la aplicacion.
          </p>
          <Button onClick={this.resume}>Continuar</Button>
        </div>
      </div>
    );
  }
}
