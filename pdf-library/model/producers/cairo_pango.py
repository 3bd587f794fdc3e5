#!/usr/bin/python3
"""Writes PDFs with cairo and Pango, the way GTK programs and pango-view print text.

Usage: cairo_pango.py OUTDIR

Pango forms ligatures (fi, fl, ffi) and cairo wraps each ligature glyph in a marked-content
section with an ActualText entry inside the text object; the lines after the first are reached
by relative Td. Each file holds a few pages that stress one side of that.
"""
import math
import os
import sys

import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
import cairo  # noqa: E402
from gi.repository import Pango, PangoCairo  # noqa: E402

A5 = (420, 595)

LIGATURE_TEXT = (
    "The office floor flies first. Fine fluffy waffles fill five offices; "
    "the official flag flutters in the afflicted field. Efficient staff shuffle "
    "files, affix fliers and find flaws in the final draft."
)


def layout(context, markup, font, width, align=Pango.Alignment.LEFT, justify=False):
    lay = PangoCairo.create_layout(context)
    lay.set_font_description(Pango.FontDescription.from_string(font))
    lay.set_width(int(width * Pango.SCALE))
    lay.set_wrap(Pango.WrapMode.WORD)
    lay.set_alignment(align)
    lay.set_justify(justify)
    lay.set_markup(markup, -1)
    return lay


def draw(context, lay, x, y):
    context.move_to(x, y)
    PangoCairo.show_layout(context, lay)
    return y + lay.get_pixel_extents()[1].height


def new_surface(path, title):
    surface = cairo.PDFSurface(path, *A5)
    surface.set_metadata(cairo.PDFMetadata.TITLE, title)
    surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2026-01-01T00:00:00Z")
    return surface


def ligature_paragraphs(out):
    """One paragraph of ligatures per font, one font per page."""
    surface = new_surface(os.path.join(out, "cairo-ligatures.pdf"), "Ligatures in several fonts")
    context = cairo.Context(surface)
    fonts = ("DejaVu Serif 13", "DejaVu Sans 12", "Liberation Serif 14", "Liberation Sans 12",
             "Nimbus Roman 14", "Dancing Script 16")
    for index, font in enumerate(fonts):
        if index:
            surface.show_page()
        y = draw(context, layout(context, font, "DejaVu Sans Bold 9", 360), 30, 30) + 10
        draw(context, layout(context, LIGATURE_TEXT, font, 360), 30, y)
    surface.finish()


def mixed_styles(out):
    """Bold, italic, colour, size and rise changes inside one line, and justified lines."""
    surface = new_surface(os.path.join(out, "cairo-mixed-styles.pdf"), "Mixed styles in a line")
    context = cairo.Context(surface)
    y = 30
    markup = (
        "A line with <b>bold fi</b>, <i>italic fl</i>, <b><i>both ffi</i></b>, "
        "<span foreground='#b01010'>red office</span>, <span size='larger'>larger flow</span>, "
        "H<sub>2</sub>O and x<sup>2</sup>, <tt>monospace fill</tt> and <u>underlined field</u>."
    )
    for font in ("DejaVu Serif 12", "Liberation Sans 12"):
        y = draw(context, layout(context, markup, font, 360), 30, y) + 14
    justified = layout(context, LIGATURE_TEXT + " " + LIGATURE_TEXT, "DejaVu Serif 11", 360,
                       justify=True)
    y = draw(context, justified, 30, y) + 14
    centred = layout(context, "<b>Centred flourish</b>\nof a fine <i>finale</i>",
                     "Liberation Serif 16", 360, align=Pango.Alignment.CENTER)
    draw(context, centred, 30, y)
    surface.show_page()

    # A turned line and a line in a scaled, shifted user space.
    context.save()
    context.translate(60, 500)
    context.rotate(-math.pi / 2)
    draw(context, layout(context, "A turned line of fluffy text", "DejaVu Sans 14", 400), 0, 0)
    context.restore()
    context.save()
    context.translate(90, 80)
    context.scale(1.5, 1.0)
    draw(context, layout(context, "Wide <b>office</b> flyer", "DejaVu Serif 12", 200), 0, 0)
    context.restore()
    surface.finish()


def scripts(out):
    """Right-to-left text, combining marks and a mix of scripts in one paragraph."""
    surface = new_surface(os.path.join(out, "cairo-scripts.pdf"), "Scripts and combining marks")
    context = cairo.Context(surface)
    y = 30
    for text in (
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, "
        "\u05d6\u05d4\u05d5 \u05de\u05e9\u05e4\u05d8 \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea "
        "with English fine words inside it.",
        "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
        "\u0647\u0630\u0647 \u062c\u0645\u0644\u0629 \u0639\u0631\u0628\u064a\u0629.",
        "Combining marks: e\u0301te\u0301, A\u030a, n\u0303, o\u0308\u0304, "
        "q\u0323\u0307 and a fi\u0301nal fla\u0300g.",
        "Greek \u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1, Cyrillic "
        "\u043f\u0440\u0438\u0432\u0435\u0442, ligatures ffi ffl, dashes \u2013 \u2014.",
    ):
        y = draw(context, layout(context, text, "DejaVu Sans 12", 360), 30, y) + 12
    surface.show_page()
    surface.finish()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: cairo_pango.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    ligature_paragraphs(out)
    mixed_styles(out)
    scripts(out)


if __name__ == "__main__":
    main()
