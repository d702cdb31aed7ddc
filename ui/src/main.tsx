import "./styles/fonts.css";
import "./styles/themes.css";
import "./styles/base.css";
import { useEffect } from "react";
import { createRoot } from "react-dom/client";
import { configureEditorWorkers, prestartEditorWorker } from "./editor/workers";
import { afterFirstPaint } from "./app/startup";
import { actions, store, useWorkbench } from "./app/store";
import { activeEditor } from "./services/activeEditor";
import type { Streams } from "./services/streams";
import type { WorkbenchState } from "./state/workbench";
import { preloadViews, Workbench } from "./workbench/frame";

declare global {
  interface Window {
    /** Read and change the workbench from automation (the end-to-end tests). */
    __veltrane: {
      getState(): WorkbenchState;
      setState(partial: Partial<WorkbenchState>): void;
      editor(): unknown;
      markers(): unknown[];
      actions: typeof actions;
      /** The back end's streams; their module loads with the first view that uses them. */
      streams(): Promise<Streams>;
    };
  }
}

configureEditorWorkers();

window.__veltrane = {
  getState: () => store.getState(),
  setState: (partial) => store.setState(partial),
  editor: () => activeEditor.current?.instance ?? null,
  markers: () => activeEditor.current?.markers() ?? [],
  actions,
  streams: async () => (await import("./services/streams")).hostStreams,
};

function App() {
  const locale = useWorkbench((s) => s.locale);
  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);
  useEffect(() => {
    // The frame after this one is the first the user sees.
    requestAnimationFrame(() =>
      setTimeout(() => {
        afterFirstPaint();
        preloadViews(prestartEditorWorker);
      }, 0),
    );
  }, []);
  return <Workbench />;
}

const rootElement = document.getElementById("root");
if (rootElement !== null) createRoot(rootElement).render(<App />);
