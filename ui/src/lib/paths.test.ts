import { describe, expect, it } from "vitest";
import { joinPath, splitPath, stripExtension } from "./paths";

describe("splitPath", () => {
  it.each([
    ["report.pdf", "", "report.pdf"],
    ["/home/ana/report.pdf", "/home/ana", "report.pdf"],
    ["C:\\Users\\ana/docs\\report.pdf", "C:\\Users\\ana/docs", "report.pdf"],
    ["C:\\Users/ana\\docs/report.pdf", "C:\\Users/ana\\docs", "report.pdf"],
    ["/report.pdf", "", "report.pdf"],
    ["/home/ana/", "/home/ana", ""],
  ])("%s", (path, folder, name) => {
    expect(splitPath(path)).toEqual({ folder, name });
  });
});

describe("stripExtension", () => {
  it.each([
    ["report.pdf", "report"],
    ["archive.tar.gz", "archive.tar"],
    ["README", "README"],
    ["ends.", "ends."],
    [".bashrc", ""],
    ["a.b\\c", "a.b\\c"],
    ["a.b/c", "a.b/c"],
  ])("%s", (name, expected) => {
    expect(stripExtension(name)).toBe(expected);
  });
});

describe("joinPath", () => {
  it.each([
    ["", "a.pdf", "a.pdf"],
    ["C:\\", "a.pdf", "C:\\a.pdf"],
    ["/", "a.pdf", "/a.pdf"],
    ["/home/ana/", "a.pdf", "/home/ana/a.pdf"],
    ["/home/ana", "a.pdf", "/home/ana/a.pdf"],
    ["C:\\Users\\ana", "a.pdf", "C:\\Users\\ana\\a.pdf"],
    ["C:\\Users/ana", "a.pdf", "C:\\Users/ana\\a.pdf"],
    ["relative", "a.pdf", "relative\\a.pdf"],
  ])("%s + %s", (folder, name, expected) => {
    expect(joinPath(folder, name)).toBe(expected);
  });

  it("opens the log folder beside the data folder", () => {
    expect(joinPath("/home/ana/.local/share/com.folvane.app", "logs")).toBe(
      "/home/ana/.local/share/com.folvane.app/logs",
    );
  });
});
