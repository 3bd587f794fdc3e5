import type { Align } from "../lib/records";

const BARS = [
  { width: 10, y: 1 },
  { width: 14, y: 5 },
  { width: 8, y: 9 },
];

export function AlignIcon({ align }: { align: Align }) {
  return (
    <svg width={14} height={12} viewBox="0 0 16 12" aria-hidden="true">
      {BARS.map(({ width, y }) => {
        const x = align === "LEFT" ? 2 : align === "RIGHT" ? 14 - width : (16 - width) / 2;
        return <rect key={y} x={x} y={y} width={width} height={2} rx={1} fill="currentColor" />;
      })}
    </svg>
  );
}
