import { useEffect, useRef } from "react";
import { Icon } from "./Icon";

export type MenuItem =
  | { separator: true }
  | {
      separator?: false;
      label: string;
      icon?: string;
      shortcut?: string;
      disabled?: boolean;
      onClick?: () => void;
    };

export interface MenuProps {
  items: MenuItem[];
  onClose: () => void;
  align?: "left" | "right";
}

export function Menu({ items, onClose, align = "right" }: MenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    // A press outside closes the menu before it reaches its target. Presses inside the menu's anchor
    // (which holds the button that opened it) are left to that button, so it can close the menu itself.
    const onPress = (e: PointerEvent) => {
      const target = e.target as Node | null;
      const anchor = menu.current?.parentElement ?? menu.current;
      if (target && anchor && anchor.contains(target)) return;
      close.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close.current();
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey);
    };
  }, []);

  return (
    <div ref={menu} className={`menu menu--${align}`} role="menu">
      {items.map((item, i) =>
        item.separator ? (
          <div key={`sep-${i}`} className="menu__sep" role="separator" />
        ) : (
          <button
            key={item.label}
            type="button"
            role="menuitem"
            className="menu__item"
            disabled={item.disabled}
            onClick={() => {
              onClose();
              item.onClick?.();
            }}
          >
            <span className="menu__icon">{item.icon && <Icon name={item.icon} size={16} />}</span>
            <span className="menu__label">{item.label}</span>
            {item.shortcut && <span className="menu__shortcut">{item.shortcut}</span>}
          </button>
        ),
      )}
    </div>
  );
}
