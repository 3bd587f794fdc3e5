// Exercises the shell bridge from the page and reports every outcome to the test program.
const shell = window.__FOLVANE_SHELL__;
const decode = (bytes) => new TextDecoder().decode(bytes);
// Reports travel as an api call the test program answers itself.
const report = (name, value) => shell.invoke('api', { cmd: 'test_report', args: { name, value } });
const api = async (cmd, args = {}) => JSON.parse(decode(await shell.invoke('api', { cmd, args })) || 'null');

async function attempt(call) {
  try {
    return { ok: await call() };
  } catch (error) {
    return { error: typeof error === 'string' ? error : error && error.name };
  }
}

const centre = (id) => {
  const box = document.getElementById(id).getBoundingClientRect();
  return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
};
const mediaType = async (path) => (await fetch(path)).headers.get('content-type');

(async () => {
  const results = {};
  // The style sheet counts once the page has loaded.
  if (document.readyState !== 'complete') await new Promise((done) => addEventListener('load', done, { once: true }));
  results.styleRules = Array.from(document.styleSheets, (sheet) => sheet.cssRules.length);
  results.rootColour = getComputedStyle(document.getElementById('root')).color;
  results.mediaTypes = {};
  for (const path of ['./', './check.js', './style.css', './no/such/page']) {
    results.mediaTypes[path] = await mediaType(path);
  }
  results.dragItem = centre('drag-item');
  results.dropZone = centre('drop-zone');
  results.bridgeFrozen = Object.isFrozen(shell);
  const info = await shell.invoke('api', { cmd: 'app_info', args: {} });
  results.appInfoIsBytes = info instanceof Uint8Array;
  results.appInfo = JSON.parse(decode(info));
  results.unknownCommand = await attempt(() => shell.invoke('api', { cmd: 'no_such_command', args: {} }));
  results.missingArgs = await attempt(() => shell.invoke('api', { cmd: 'app_info' }));
  results.notAdmitted = await attempt(() => shell.invoke('plugin:window|maximize', { label: 'main' }));
  results.otherCase = await attempt(() => shell.invoke('Api', {}));
  results.fileAddress = await attempt(() => shell.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }));
  results.openFile = await attempt(() => shell.invoke('plugin:opener|open_path', { path: '/etc/passwd' }));
  results.title = await shell.invoke('plugin:window|title', { label: 'main' });
  results.visibleBefore = await shell.invoke('plugin:window|is_visible', { label: 'main' });
  results.outsideFetch = await attempt(() => fetch('http://127.0.0.1:9/').then(() => 'answered'));
  results.openRequestsAtStart = await api('open_requests');
  results.stored = localStorage.getItem('vxr.test');
  localStorage.setItem('vxr.test', 'kept');

  await shell.listen('open-requested', async (payload) => {
    const paths = await api('open_requests');
    const again = await api('open_requests');
    report('open-requested', { payload, paths, again });
  });
  await shell.listen('close-requested', () => report('close-requested', null));
  await shell.listen('drag-drop', (payload) => report('drag-drop', payload));
  // The page's own drag and drop, as the pages panel does it.
  const item = document.getElementById('drag-item');
  const zone = document.getElementById('drop-zone');
  item.addEventListener('dragstart', (event) => event.dataTransfer.setData('text/plain', 'page item'));
  zone.addEventListener('dragover', (event) => event.preventDefault());
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    report('page-drop', { text: event.dataTransfer.getData('text/plain') });
  });
  const unlisten = await shell.listen('dropped-listener', () => report('dropped-listener', null));
  unlisten();

  await shell.invoke('plugin:window|show', { label: 'main' });
  await shell.invoke('plugin:window|set_focus', { label: 'main' });
  results.visibleAfter = await shell.invoke('plugin:window|is_visible', { label: 'main' });
  await report('ready', results);
})().catch((error) => report('failed', String(error)));
