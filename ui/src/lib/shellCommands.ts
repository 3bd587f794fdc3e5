// The shell's facilities, loaded the first time one of them is used (only inside the shell).
import { requireHost, type Unlisten } from "./host";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title: string;
  multiple: boolean;
  directory: boolean;
  filters?: FileFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

export type DragDropEvent =
  | { type: "enter"; paths?: string[] }
  | { type: "over" }
  | { type: "leave" }
  | { type: "drop"; paths?: string[] };

const invoke = (cmd: string, args: Record<string, unknown> = {}) => requireHost().invoke(cmd, args);

export const dialogOpen = (options: OpenDialogOptions) =>
  invoke("plugin:dialog|open", { options: Object.freeze({ ...options }) });
export const dialogSave = (options: SaveDialogOptions) =>
  invoke("plugin:dialog|save", { options: Object.freeze({ ...options }) });

export const openUrl = (url: string) => invoke("plugin:opener|open_url", { url });
export const openPath = (path: string) => invoke("plugin:opener|open_path", { path });
export const revealItemInDir = (path: string) => invoke("plugin:opener|reveal_item_in_dir", { path });

export const windowShow = () => invoke("plugin:window|show", { label: "main" });
export const windowSetFocus = () => invoke("plugin:window|set_focus", { label: "main" });
export const windowSetTitle = (title: string) => invoke("plugin:window|set_title", { label: "main", value: title });
export const windowDestroy = () => invoke("plugin:window|destroy", { label: "main" });

export const listen = (event: string, handler: (payload: unknown) => void): Promise<Unlisten> =>
  requireHost().listen(event, handler);

/** Names of the shell events the interface listens to. */
export const EVENTS = {
  openRequested: "open-requested",
  closeRequested: "close-requested",
  dragDrop: "drag-drop",
} as const;
