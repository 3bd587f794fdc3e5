import type { CSSProperties, ReactNode } from "react";

// Each icon is drawn on a 24 × 24 grid with strokes in the current text colour.
const ICONS: Record<string, ReactNode> = {
  open: (
    <>
      <path d="M3 7.5V18a1.5 1.5 0 0 0 1.5 1.5h13.2a1.5 1.5 0 0 0 1.45-1.1L21.5 11H7.2a1.5 1.5 0 0 0-1.44 1.08L3.6 19" />
      <path d="M3 7.5V6a1.5 1.5 0 0 1 1.5-1.5h4l2 2h6A1.5 1.5 0 0 1 18 8v3" />
    </>
  ),
  save: (
    <>
      <path d="M12 3.5v11" />
      <path d="m7.5 10 4.5 4.5 4.5-4.5" />
      <path d="M4.5 19.5h15" />
    </>
  ),
  undo: (
    <>
      <path d="M9 14 4.5 9.5 9 5" />
      <path d="M4.5 9.5h10a5 5 0 0 1 0 10H11" />
    </>
  ),
  edit: (
    <>
      <path d="M12 5v14" />
      <path d="M8.5 4.5c1.6 0 3.5.4 3.5 2 0-1.6 1.9-2 3.5-2" />
      <path d="M8.5 19.5c1.6 0 3.5-.4 3.5-2 0 1.6 1.9 2 3.5 2" />
      <path d="M9.5 12h5" />
    </>
  ),
  text: (
    <>
      <path d="M4 6V4.5h11V6" />
      <path d="M9.5 4.5v14" />
      <path d="M7.5 18.5h4" />
      <path d="M18 13v6M15 16h6" />
    </>
  ),
  highlight: (
    <>
      <path d="m14.5 4.5 5 5-7.5 7.5H7v-5z" />
      <path d="m7 17-2.5 2.5" />
      <path d="M12 20.5h8" />
    </>
  ),
  whiteout: (
    <>
      <path d="m13.5 4.5 6 6-7 7h-5l-3-3z" />
      <path d="m9 9 6 6" />
      <path d="M12 20.5h8" />
    </>
  ),
  box: <rect x="4" y="5" width="16" height="14" rx="2.5" />,
  image: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2" />
      <circle cx="15.5" cy="9.5" r="1.6" />
      <path d="m3.5 17 5-5.5 4.5 4.5 2.5-2.5 5 4.5" />
    </>
  ),
  signature: (
    <>
      <path d="M3 17c2-4 3.5-9 5.5-9S9 16 11 16s2.5-4 4-4 1 3 2.5 3" />
      <path d="m17 5 2 2-5 5h-2v-2z" />
      <path d="M3 20.5h18" />
    </>
  ),
  pages: (
    <>
      <rect x="7.5" y="3.5" width="12" height="15" rx="1.5" />
      <path d="M16.5 20.5h-10a2 2 0 0 1-2-2V7" />
    </>
  ),
  "rotate-cw": (
    <>
      <path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3" />
      <path d="M19.5 4v4.5H15" />
    </>
  ),
  "rotate-ccw": (
    <>
      <path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3" />
      <path d="M4.5 4v4.5H9" />
    </>
  ),
  trash: (
    <>
      <path d="M4.5 6.5h15" />
      <path d="M9 6.5V4.5h6v2" />
      <path d="M6.5 6.5 7.5 20h9l1-13.5" />
      <path d="M10 10.5v6M14 10.5v6" />
    </>
  ),
  up: (
    <>
      <path d="M12 19V5" />
      <path d="m6 11 6-6 6 6" />
    </>
  ),
  down: (
    <>
      <path d="M12 5v14" />
      <path d="m6 13 6 6 6-6" />
    </>
  ),
  plus: <path d="M12 5v14M5 12h14" />,
  minus: <path d="M5 12h14" />,
  "file-plus": (
    <>
      <path d="M14 3.5H7A1.5 1.5 0 0 0 5.5 5v14A1.5 1.5 0 0 0 7 20.5h10a1.5 1.5 0 0 0 1.5-1.5V8z" />
      <path d="M14 3.5V8h4.5" />
      <path d="M12 11v6M9 14h6" />
    </>
  ),
  file: (
    <>
      <path d="M14 3.5H7A1.5 1.5 0 0 0 5.5 5v14A1.5 1.5 0 0 0 7 20.5h10a1.5 1.5 0 0 0 1.5-1.5V8z" />
      <path d="M14 3.5V8h4.5" />
    </>
  ),
  menu: <path d="M4 7h16M4 12h16M4 17h16" />,
  close: <path d="M6 6l12 12M18 6 6 18" />,
  lock: (
    <>
      <rect x="5" y="10.5" width="14" height="10" rx="2" />
      <path d="M8 10.5V7.5a4 4 0 0 1 8 0v3" />
    </>
  ),
  mail: (
    <>
      <rect x="3.5" y="5.5" width="17" height="13" rx="2" />
      <path d="m4 7 8 6 8-6" />
    </>
  ),
  info: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 11v5.5" />
      <path d="M12 7.6v.2" />
    </>
  ),
  export: (
    <>
      <path d="M12 15V4" />
      <path d="m7.5 8.5 4.5-4.5 4.5 4.5" />
      <path d="M4.5 13.5v5a1.5 1.5 0 0 0 1.5 1.5h12a1.5 1.5 0 0 0 1.5-1.5v-5" />
    </>
  ),
  refresh: (
    <>
      <path d="M19.5 9.5A7.5 7.5 0 0 0 6 7.2L4.5 8.7" />
      <path d="M4.5 4.5v4.2h4.2" />
      <path d="M4.5 14.5A7.5 7.5 0 0 0 18 16.8l1.5-1.5" />
      <path d="M19.5 19.5v-4.2h-4.2" />
    </>
  ),
  shield: (
    <>
      <path d="M12 3.5 5 6v5.5c0 4.3 3 7.6 7 9 4-1.4 7-4.7 7-9V6z" />
      <path d="m9 12 2.2 2.2L15.5 10" />
    </>
  ),
};
ICONS.folder = ICONS.open;

export const ICON_NAMES = Object.keys(ICONS);

export interface IconProps {
  name: string;
  size?: number;
  style?: CSSProperties;
  className?: string;
}

export function Icon({ name, size = 18, style, className }: IconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      style={style}
      className={className}
    >
      {ICONS[name] ?? null}
    </svg>
  );
}

export function Logo({ size = 28 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 64 64" aria-hidden="true">
      <defs>
        <linearGradient id="folvane-logo-fill" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#F25A3C" />
          <stop offset="1" stopColor="#D43A22" />
        </linearGradient>
      </defs>
      <rect width="64" height="64" rx="15" fill="url(#folvane-logo-fill)" />
      <path d="M19 12h19l9 9v29a3 3 0 0 1-3 3H19a3 3 0 0 1-3-3V15a3 3 0 0 1 3-3z" fill="#fff" />
      <path d="M38 12v7a2 2 0 0 0 2 2h7z" fill="#FBD1C7" />
      <rect x="22" y="27" width="14" height="3.2" rx="1.6" fill="#F3B7A9" />
      <rect x="22" y="35" width="19" height="3.2" rx="1.6" fill="#F3B7A9" />
      <rect x="22" y="43" width="10" height="3.2" rx="1.6" fill="#F3B7A9" />
      <path d="M40.5 31v16" stroke="#D43A22" strokeWidth="3" strokeLinecap="round" />
      <path d="M37 30.5h7M37 47.5h7" stroke="#D43A22" strokeWidth="2.6" strokeLinecap="round" />
    </svg>
  );
}
