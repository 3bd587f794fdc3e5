import type { ReactNode } from "react";
import { Icon } from "./Icon";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger";

export interface ButtonProps {
  children?: ReactNode;
  icon?: string;
  variant?: ButtonVariant;
  size?: "small";
  disabled?: boolean;
  onClick?: () => void;
  title?: string;
  type?: "button" | "submit";
  autoFocus?: boolean;
}

export function Button({
  children,
  icon,
  variant = "secondary",
  size,
  disabled,
  onClick,
  title,
  type = "button",
  autoFocus,
}: ButtonProps) {
  const classes = ["btn", `btn--${variant}`];
  if (size === "small") classes.push("btn--small");
  return (
    <button
      type={type}
      className={classes.join(" ")}
      disabled={disabled}
      onClick={onClick}
      title={title}
      autoFocus={autoFocus}
    >
      {icon && <Icon name={icon} size={size === "small" ? 15 : 17} />}
      {children}
    </button>
  );
}

export interface IconButtonProps {
  icon: string;
  label: string;
  onClick?: () => void;
  disabled?: boolean;
  active?: boolean;
  size?: number;
  shortcut?: string;
}

export function IconButton({ icon, label, onClick, disabled, active, size = 34, shortcut }: IconButtonProps) {
  return (
    <button
      type="button"
      className={active ? "icon-btn icon-btn--active" : "icon-btn"}
      style={{ width: size, height: size }}
      aria-label={label}
      aria-pressed={active === undefined ? undefined : active}
      title={shortcut ? `${label} (${shortcut})` : label}
      disabled={disabled}
      onClick={onClick}
    >
      <Icon name={icon} size={Math.round(size * 0.53)} />
    </button>
  );
}

export function Spinner({ size = 18 }: { size?: number }) {
  return <span className="spinner" role="status" aria-label="Working" style={{ width: size, height: size }} />;
}

export interface SwatchesProps {
  colors: readonly string[];
  value: string;
  onChange: (color: string) => void;
}

export function Swatches({ colors, value, onChange }: SwatchesProps) {
  const current = value.toLowerCase();
  return (
    <div className="swatches">
      {colors.map((color) => (
        <button
          key={color}
          type="button"
          className={color.toLowerCase() === current ? "swatch swatch--on" : "swatch"}
          style={{ background: color }}
          aria-label={`Colour ${color}`}
          onClick={() => onChange(color)}
        />
      ))}
      <label className="swatch swatch--pick" title="Another colour">
        <input type="color" value={value} onChange={(e) => onChange(e.target.value)} aria-label="Another colour" />
      </label>
    </div>
  );
}
