import { useEffect, useState } from "react";
import { appInfo, messageOf } from "../lib/api";
import type { AppInfo } from "../lib/records";
import { showMainWindow } from "../lib/shell";

export default function App() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    // The window starts hidden; show it as soon as the first render is committed.
    showMainWindow().catch(() => {});
    appInfo().then(setInfo, (e) => setError(messageOf(e)));
  }, []);

  return (
    <div className="app">
      <header className="topbar">
        <span className="topbar__title">{info?.name ?? "Folvane"}</span>
        {info && <span className="topbar__meta">{info.version}</span>}
      </header>
      {error && <div className="toast toast--error">{error}</div>}
    </div>
  );
}
