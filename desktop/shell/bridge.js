// The page's side of the shell bridge, put into every page of the window before its own
// scripts run. It defines window.__FOLVANE_SHELL__ and nothing else; the interface finds
// the shell by that object (desktop/README.md and ui/README.md describe the calls).
(() => {
  if (window.__FOLVANE_SHELL__) return;

  const INVOKE_PATH = '/.shell/invoke/';
  const listeners = new Map(); // event name -> Map(listener id -> handler)
  let nextListenerId = 1;

  async function readRejection(response) {
    const text = await response.text();
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }

  // Calls a shell command. "api" resolves to the reply's bytes (Uint8Array); every other
  // command to its JSON value. A refused or failed call rejects with the shell's value,
  // for "api" the back end's sentence as a string, unchanged.
  async function invoke(command, args) {
    const response = await fetch(INVOKE_PATH + encodeURIComponent(String(command)), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(args === undefined ? {} : args),
    });
    const kind = response.headers.get('x-folvane-reply');
    if (!response.ok || kind === 'error') throw await readRejection(response);
    if (kind === 'bytes') return new Uint8Array(await response.arrayBuffer());
    const text = await response.text();
    return text === '' ? null : JSON.parse(text);
  }

  function unlisten(event, id) {
    const handlers = listeners.get(event);
    if (!handlers || !handlers.delete(id)) return;
    if (handlers.size === 0) listeners.delete(event);
    invoke('plugin:event|unlisten', { event, id }).catch(() => {});
  }

  // Registers a handler for a shell event and resolves to the function that removes it.
  // The handler receives the event's payload.
  async function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    const name = String(event);
    const id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    try {
      await invoke('plugin:event|listen', { event: name, id });
    } catch (error) {
      unlisten(name, id);
      throw error;
    }
    return () => unlisten(name, id);
  }

  // Called by the shell with the event's name and its payload as JSON text.
  function deliver(event, payloadJson) {
    const handlers = listeners.get(event);
    if (!handlers || handlers.size === 0) return false;
    let payload = null;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      payload = null;
    }
    for (const handler of Array.from(handlers.values())) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
    return true;
  }

  Object.defineProperty(window, '__FOLVANE_SHELL__', {
    value: Object.freeze({ invoke, listen, deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
