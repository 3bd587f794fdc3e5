import type { Unlisten } from "./host";

/**
 * Starts a subscription that completes later and returns its ending function at once.
 * Ending before the registration completes removes the listener as soon as it is registered,
 * so a screen that subscribes and unsubscribes at once leaves no listener behind.
 */
export function lateSubscription(register: () => Promise<Unlisten>): Unlisten {
  let ended = false;
  let remove: Unlisten | null = null;
  register().then(
    (unlisten) => {
      if (ended) unlisten();
      else remove = unlisten;
    },
    () => {
      // A subscription the shell refuses leaves nothing to remove.
    },
  );
  return () => {
    if (ended) return;
    ended = true;
    if (remove) {
      const r = remove;
      remove = null;
      r();
    }
  };
}
