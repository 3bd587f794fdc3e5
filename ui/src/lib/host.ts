// The desktop shell's bridge object, placed on the page's global object before the page's scripts run.
// Outside the shell (a plain browser page) there is none and the interface runs in development mode.

export type Unlisten = () => void;

export interface ShellHost {
  /** Runs one shell command; "api" resolves to the reply's bytes, a failure rejects with a sentence. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a shell event; resolves once the listener is registered. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __FOLVANE_SHELL__?: ShellHost;
  }
}

export function shellHost(): ShellHost | undefined {
  return typeof window === "undefined" ? undefined : window.__FOLVANE_SHELL__;
}

/** Decided once, when the page loads. */
export const isAppShell: boolean = shellHost() !== undefined;

/** The bridge object, for code that runs only inside the shell. */
export function requireHost(): ShellHost {
  const host = shellHost();
  if (!host) throw new Error("The desktop shell is not available.");
  return host;
}
