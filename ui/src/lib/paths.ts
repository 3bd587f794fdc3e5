// Small path helpers that accept both separators; new paths use "/" unless the folder is a Windows one.

export function splitPath(path: string): { folder: string; name: string } {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (cut < 0) return { folder: "", name: path };
  return { folder: path.slice(0, cut), name: path.slice(cut + 1) };
}

export function fileName(path: string): string {
  return splitPath(path).name;
}

export function stripExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  if (dot < 0 || dot === name.length - 1) return name;
  const ext = name.slice(dot + 1);
  if (/[.\\/]/.test(ext)) return name;
  return name.slice(0, dot);
}

export function joinPath(folder: string, name: string): string {
  if (folder === "") return name;
  if (folder.endsWith("/") || folder.endsWith("\\")) return folder + name;
  const separator = folder.includes("/") && !folder.includes("\\") ? "/" : "\\";
  return folder + separator + name;
}
