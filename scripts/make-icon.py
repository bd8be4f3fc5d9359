#!/usr/bin/env python3
"""Draws the program icon MYICON and writes it as resources/kestrova.ico.

One 32 x 32 image in 16 colours (the standard palette): a document page at
the left, a broad blue arrow sweeping up to a second page with lines of text
at the upper right. Run it again after changing the drawing:
    python3 scripts/make-icon.py
"""
import math
import pathlib
import struct

SIZE = 32
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, SILVER, GRAY, BLUE, WHITE = 0, 4, 7, 8, 12, 15
CLEAR = None  # transparent pixel


def page(pixels, left, top, right, bottom, text_lines):
    """A white page with a black outline, its upper right corner folded."""
    fold = 4
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - left + (top + fold) - y > right - left:
                continue  # cut off by the fold
            edge = x in (left, right) or y in (top, bottom)
            pixels[y][x] = BLACK if edge else WHITE
    for i in range(fold + 1):
        pixels[top + i][right - fold + i] = BLACK  # the fold's diagonal
        pixels[top + fold][right - fold + i] = BLACK
        pixels[top + i][right - fold] = BLACK
    for i in range(1, fold):
        for j in range(1, i):
            pixels[top + i][right - fold + j] = SILVER
    for y in text_lines:
        for x in range(left + 2, right - 1):
            pixels[y][x] = GRAY


def arrow(pixels):
    """A broad blue band curving up from the lower left to the upper right,
    ending in an arrow head that points into the second page."""
    start, control, end = (6.0, 26.0), (9.0, 12.0), (19.0, 11.0)
    # The outline first, then the core over it, so the core stays whole.
    for radius, colour in ((2.8, NAVY), (1.9, BLUE)):
        for step in range(200):
            t = step / 199
            x = (1 - t) ** 2 * start[0] + 2 * (1 - t) * t * control[0] + t * t * end[0]
            y = (1 - t) ** 2 * start[1] + 2 * (1 - t) * t * control[1] + t * t * end[1]
            for dy in range(-3, 4):
                for dx in range(-3, 4):
                    if math.hypot(dx, dy) <= radius:
                        pixels[int(round(y + dy))][int(round(x + dx))] = colour
    tip_x, mid_y, half = 25, 11, 5  # head: a triangle pointing right
    for x in range(19, tip_x + 1):
        reach = half * (tip_x - x) / (tip_x - 19)
        for y in range(mid_y - half, mid_y + half + 1):
            off = abs(y - mid_y)
            if off <= reach + 0.5:
                pixels[y][x] = BLUE if off <= reach - 1.0 else NAVY


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    page(pixels, 16, 1, 30, 21, [8, 11, 14, 17])
    page(pixels, 1, 11, 15, 30, [])
    arrow(pixels)
    return pixels


def ico(pixels):
    """The icon file: one 4-bit image with its AND mask, rows bottom up."""
    xor_rows, and_rows = [], []
    for row in reversed(pixels):
        colours = [0 if p is CLEAR else p for p in row]
        xor_rows.append(bytes((colours[i] << 4) | colours[i + 1]
                              for i in range(0, SIZE, 2)))
        mask = 0
        for p in row:
            mask = (mask << 1) | (1 if p is CLEAR else 0)
        and_rows.append(mask.to_bytes(SIZE // 8, "big"))
    image = (struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         0, 0, 0, 16, 0)
             + b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
             + b"".join(xor_rows) + b"".join(and_rows))
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return header + entry + image


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "kestrova.ico"
    out.write_bytes(ico(draw()))


if __name__ == "__main__":
    main()
