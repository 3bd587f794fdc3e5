import { describe, expect, it } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { Button, IconButton, Spinner, Swatches } from "./controls";
import { Icon, ICON_NAMES } from "./Icon";
import { toastLifetime } from "./Toasts";

describe("widgets", () => {
  it("a swatch is current when the value is the same colour in capitals", () => {
    const html = renderToStaticMarkup(<Swatches colors={["#ffe14d", "#7ee081"]} value="#FFE14D" onChange={() => {}} />);
    expect(html).toContain('class="swatch swatch--on" style="background:#ffe14d" aria-label="Colour #ffe14d"');
    expect(html).toContain('class="swatch" style="background:#7ee081"');
    expect(html).toContain('title="Another colour"');
  });

  it.each([
    [undefined, "Undo"],
    ["Ctrl+Z", "Undo (Ctrl+Z)"],
  ])("an icon button with shortcut %s has the tooltip %s", (shortcut, title) => {
    const html = renderToStaticMarkup(<IconButton icon="undo" label="Undo" shortcut={shortcut} />);
    expect(html).toContain(`title="${title}"`);
    expect(html).toContain('aria-label="Undo"');
    expect(html).toContain('width="18"');
  });

  it("buttons carry their variant and size", () => {
    expect(renderToStaticMarkup(<Button>Go</Button>)).toContain('class="btn btn--secondary"');
    expect(renderToStaticMarkup(<Button variant="danger" size="small" icon="trash">Go</Button>)).toMatch(
      /class="btn btn--danger btn--small".*width="15"/,
    );
    expect(renderToStaticMarkup(<Spinner size={22} />)).toContain('aria-label="Working"');
  });

  it("every icon of the table draws something", () => {
    for (const name of ICON_NAMES) expect(renderToStaticMarkup(<Icon name={name} />)).toMatch(/<(path|rect|circle)/);
  });

  it.each([
    [{ kind: "info" }, 4500],
    [{ kind: "error" }, 7000],
    [{ kind: "error", action: { label: "Retry", onClick: () => {} } }, 9000],
    [{ kind: "info", action: { label: "Show in folder", onClick: () => {} } }, 9000],
  ] as const)("toast %j lasts %s ms", (toast, ms) => expect(toastLifetime(toast)).toBe(ms));
});
