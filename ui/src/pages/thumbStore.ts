// The pages panel's thumbnails, kept while the panel shows: a thumbnail is rendered the first time it
// comes near the list's view and again only when its page's version changes, however often the
// list scrolls it away and back (the thumbnails far from the view are not laid out at all).
import type { DocSummary } from "../lib/records";
import { releaseLater, type PictureStore } from "../page/pagePicture";

interface Kept {
  version: number;
  pixels: number;
  url: string;
}

export class ThumbStore implements PictureStore {
  private docId: string | null = null;
  private kept = new Map<number, Kept>();

  /**
   * Follows each new summary: another document drops every picture, and a page whose version is
   * not the one its picture was made at loses it (an undo and a new change can bring a version
   * number back for other content, so a picture never waits for its version to return).
   */
  follow(doc: DocSummary): void {
    if (doc.id !== this.docId) {
      this.clear();
      this.docId = doc.id;
      return;
    }
    for (const [index, k] of this.kept) {
      if (doc.pages[index]?.version !== k.version) this.drop(index);
    }
  }

  get(index: number, version: number, pixels: number): string | null {
    const k = this.kept.get(index);
    return k && k.version === version && k.pixels === pixels ? k.url : null;
  }

  put(index: number, version: number, pixels: number, url: string): void {
    this.drop(index);
    this.kept.set(index, { version, pixels, url });
  }

  clear(): void {
    for (const index of [...this.kept.keys()]) this.drop(index);
  }

  private drop(index: number): void {
    const k = this.kept.get(index);
    if (!k) return;
    this.kept.delete(index);
    releaseLater(k.url);
  }
}
