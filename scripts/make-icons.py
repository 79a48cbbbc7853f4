#!/usr/bin/env python3
"""Draws the viewer's icons into resources/: the program icon (talvo-view.ico, also
Icons/default.ico) and one file-type icon per icon name of the association table. Each icon is
described in unit coordinates and rasterised with supersampling at 16, 24, 32, 48 and 256 pixels;
the 256-pixel image is stored as PNG, the others as 32-bit bitmaps. Needs only Python's standard
library. Run it again after changing a drawing, and commit the .ico files it writes."""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = [16, 24, 32, 48, 256]

# 5 x 7 glyphs for the labels (rows top to bottom, "#" = ink).
FONT = {
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    'J': ["..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
}

# Icon name -> (band colour, label). "default" is the program's own picture.
FILE_TYPES = {
    'JPEG': ((0.90, 0.45, 0.10), 'JPG'), 'BMP': ((0.20, 0.55, 0.85), 'BMP'), 'GIF': ((0.55, 0.30, 0.80), 'GIF'),
    'TIFF': ((0.15, 0.60, 0.55), 'TIFF'), 'TIF': ((0.15, 0.60, 0.55), 'TIF'), 'ICO': ((0.35, 0.45, 0.60), 'ICO'),
    'WEBP': ((0.20, 0.65, 0.30), 'WEBP'), 'AVIF': ((0.80, 0.25, 0.45), 'AVIF'), 'HEIF': ((0.85, 0.55, 0.10), 'HEIF'),
    'JXR': ((0.25, 0.40, 0.75), 'JXR'), 'WDP': ((0.25, 0.40, 0.75), 'WDP'), 'HDP': ((0.25, 0.40, 0.75), 'HDP'),
    'SVG': ((0.95, 0.60, 0.15), 'SVG'), 'ARW': ((0.30, 0.30, 0.35), 'ARW'), 'CR2': ((0.75, 0.15, 0.15), 'CR2'),
    'CR3': ((0.75, 0.15, 0.15), 'CR3'), 'CRW': ((0.75, 0.15, 0.15), 'CRW'), 'NEF': ((0.85, 0.70, 0.05), 'NEF'),
    'SR2': ((0.30, 0.30, 0.35), 'SR2'), 'SRF': ((0.30, 0.30, 0.35), 'SRF'), 'AI': ((0.95, 0.50, 0.05), 'AI'),
    'PSD': ((0.10, 0.45, 0.85), 'PSD'),
}


def in_round_rect(x, y, l, t, r, b, rad):
    if x < l or x > r or y < t or y > b:
        return False
    cx = min(max(x, l + rad), r - rad)
    cy = min(max(y, t + rad), b - rad)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def landscape(x, y, l, t, r, b, hill, sun):
    """A sun and two hills inside the box; returns a colour or None."""
    w, h = r - l, b - t
    if (x - (l + 0.72 * w)) ** 2 + (y - (t + 0.28 * h)) ** 2 <= (0.12 * min(w, h)) ** 2:
        return sun
    if in_triangle(x, y, (l, b), (l + 0.38 * w, t + 0.38 * h), (l + 0.76 * w, b)):
        return hill
    if in_triangle(x, y, (l + 0.42 * w, b), (l + 0.70 * w, t + 0.55 * h), (r, b)):
        return tuple(min(1.0, c * 0.8) for c in hill)
    return None


def program_icon(x, y):
    if not in_round_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.2):
        return None
    k = y
    bg = (0.18 + 0.04 * k, 0.42 - 0.12 * k, 0.87 - 0.18 * k)
    if in_round_rect(x, y, 0.18, 0.22, 0.82, 0.78, 0.06):
        inner = landscape(x, y, 0.22, 0.26, 0.78, 0.74, (0.95, 0.97, 1.0), (1.0, 0.80, 0.25))
        if in_round_rect(x, y, 0.22, 0.26, 0.78, 0.74, 0.03):
            return inner or (0.12, 0.30, 0.68)
        return (0.95, 0.97, 1.0)
    return bg


def label_ink(x, y, text, l, t, r, b):
    """Whether (x, y) falls on an inked cell of the label, centred in the box."""
    cols = len(text) * 6 - 1
    cell = min((r - l) / cols, (b - t) / 7)
    ox = l + ((r - l) - cols * cell) / 2
    oy = t + ((b - t) - 7 * cell) / 2
    cx = int(math.floor((x - ox) / cell))
    cy = int(math.floor((y - oy) / cell))
    if cx < 0 or cy < 0 or cx >= cols or cy >= 7:
        return False
    ch, col = divmod(cx, 6)
    if col == 5:
        return False
    return FONT[text[ch]][cy][col] == '#'


def file_icon(colour, text):
    def shade(x, y):
        fold = 0.26
        l, t, r, b = 0.14, 0.04, 0.86, 0.96
        if x < l or x > r or y < t or y > b:
            return None
        if x > r - fold and y < t + fold:  # the folded corner
            if (x - (r - fold)) <= (y - t):
                return (0.80, 0.83, 0.88)
            return None
        edge = x < l + 0.02 or x > r - 0.02 or y < t + 0.02 or y > b - 0.02
        band_t, band_b = 0.62, 0.90
        if band_t <= y <= band_b:
            if label_ink(x, y, text, l + 0.06, band_t + 0.04, r - 0.06, band_b - 0.04):
                return (1.0, 1.0, 1.0)
            return colour
        if edge:
            return (0.70, 0.73, 0.78)
        pic = landscape(x, y, 0.26, 0.20, 0.74, 0.56, colour, (1.0, 0.78, 0.20))
        return pic or (0.98, 0.98, 0.99)
    return shade


def rasterise(shape, size):
    ss = 4 if size <= 48 else 2
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(ss):
                for sx in range(ss):
                    c = shape((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            a = hits / (ss * ss)
            if hits:
                row.append(tuple(int(round(acc[i] / hits * 255)) for i in range(3)) + (int(round(a * 255)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b''.join(b'\x00' + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def bmp_bytes(rows):
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((px[2], px[1], px[0], px[3])) for row in reversed(rows) for px in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b'\x00' * (mask_row * size)


def write_ico(path, shape):
    images = []
    for size in SIZES:
        rows = rasterise(shape, size)
        images.append((size, png_bytes(rows) if size >= 256 else bmp_bytes(rows)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    with open(path, 'wb') as f:
        f.write(out)


def main():
    icons = os.path.join(ROOT, 'resources', 'Icons')
    os.makedirs(icons, exist_ok=True)
    write_ico(os.path.join(ROOT, 'resources', 'talvo-view.ico'), program_icon)
    write_ico(os.path.join(icons, 'default.ico'), program_icon)
    for name, (colour, text) in FILE_TYPES.items():
        if len(sys.argv) > 1 and name not in sys.argv[1:]:
            continue
        write_ico(os.path.join(icons, name + '.ico'), file_icon(colour, text))


if __name__ == '__main__':
    main()
