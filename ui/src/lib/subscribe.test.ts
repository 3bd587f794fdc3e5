import { describe, expect, it, vi } from "vitest";
import { lateSubscription } from "./subscribe";

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("lateSubscription", () => {
  it("ending before the registration completes removes the listener when it lands", async () => {
    const registered = deferred<() => void>();
    const unlisten = vi.fn();
    const end = lateSubscription(() => registered.promise);
    end();
    expect(unlisten).not.toHaveBeenCalled();
    registered.resolve(unlisten);
    await registered.promise;
    await Promise.resolve();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it("ending after the registration removes the listener at once, once", async () => {
    const unlisten = vi.fn();
    const end = lateSubscription(async () => unlisten);
    await Promise.resolve();
    await Promise.resolve();
    end();
    end();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it("a refused registration leaves nothing behind", async () => {
    const end = lateSubscription(() => Promise.reject(new Error("refused")));
    await Promise.resolve();
    expect(() => end()).not.toThrow();
  });
});
