#!/usr/bin/env python3
"""Writes the larger tool-bar strips (24 and 32 pixel cells) of Cobbet and Ferrant, every
tool's window icon (16, 20, 24, 32 and 48 pixels in one .ico, and 64 for the large icon at 200 %), and
the suite's icon and package logos, from the simple drawings below.
The 16-pixel strips are hand-drawn pixel art (ferrant/art/make_images.py, cobbet/Actions.bmp);
these drawings follow them at sizes where hand-placed pixels would not scale.
Run from the repository root: python3 scripts/make_images.py (the output is checked in)."""
import math
import os
import struct
import zlib

# The standard 16-colour palette (B, G, R), as the 16-pixel strips use.
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
           (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, MAGENTA, \
    AQUA, WHITE = range(16)
BACKGROUND = MAGENTA  # transparent in strips and icons


class Canvas:
    """A square of `size` pixels; drawings use a 16-unit square, scaled to it. A pixel takes a
    shape's colour when its centre lies inside the shape, so edges stay hard at every size."""

    def __init__(self, size):
        self.size = size
        self.s = size / 16.0
        self.px = [[BACKGROUND] * size for _ in range(size)]
        # Outlines are one pixel wide up to 32 pixels, two at 48.
        self.w = 1 if size < 40 else 2

    def snap(self, v):
        return round(v * self.s)

    def each(self, test, colour):
        for y in range(self.size):
            for x in range(self.size):
                if test(x + 0.5, y + 0.5):
                    self.px[y][x] = colour

    def poly(self, points, fill, line=K):
        pts = [(self.snap(x), self.snap(y)) for x, y in points]
        edges = list(zip(pts, pts[1:] + pts[:1]))

        def inside(x, y):
            hit = False
            for (x0, y0), (x1, y1) in edges:
                if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                    hit = not hit
            return hit

        def near_edge(x, y):
            return any(segment_distance(x, y, a, b) < self.w for a, b in edges)

        self.each(lambda x, y: inside(x, y) and (line is None or not near_edge(x, y)), fill)
        if line is not None:
            self.each(lambda x, y: inside(x, y) and near_edge(x, y), line)

    def rect(self, x0, y0, x1, y1, fill, line=K):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill, line)

    def stroke(self, points, colour, width=1.0):
        """A line through the points, `width` units wide (at least one pixel)."""
        pts = [(x * self.s, y * self.s) for x, y in points]
        half = max(0.5, width * self.s / 2)
        segments = list(zip(pts, pts[1:]))
        self.each(lambda x, y: any(segment_distance(x, y, a, b) <= half for a, b in segments),
                  colour)

    def hline(self, x0, x1, y, colour):
        """A line one pixel high (two at 48) at unit height y, as a page's text."""
        top = self.snap(y)
        for yy in range(top, top + self.w):
            for x in range(self.snap(x0), self.snap(x1)):
                self.px[yy][x] = colour

    def ring(self, cx, cy, r, width, colour, start=0, end=360, line=K):
        """A band between radius r - width and r, from angle start to end (degrees,
        clockwise from east), outlined."""
        cx, cy, ro, ri = cx * self.s, cy * self.s, r * self.s, (r - width) * self.s

        def on(x, y, inset):
            d = math.hypot(x - cx, y - cy)
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            inside_angle = (start <= a <= end) if start <= end else (a >= start or a <= end)
            return ri + inset <= d <= ro - inset and inside_angle

        self.each(lambda x, y: on(x, y, 0), line if line is not None else colour)
        if line is not None:
            self.each(lambda x, y: on(x, y, self.w), colour)


def segment_distance(px, py, a, b):
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / length))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


# ---- Parts the drawings share

def page(c, x0, y0, x1, y1, lines=GREY, fold=3, line=K):
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], WHITE, line)
    c.stroke([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], line, 0)
    if lines is not None:
        y = y0 + 3
        while y <= y1 - 2.5:
            c.hline(x0 + 2, x1 - 2, y, lines)
            y += 2


def folder(c, x0, y0, x1, y1, colour=YELLOW):
    c.poly([(x0, y0 + 1), (x0 + 1, y0), (x0 + 5, y0), (x0 + 6, y0 + 2), (x1, y0 + 2), (x1, y1),
            (x0, y1)], colour)
    c.stroke([(x0 + 1, y0 + 3.5), (x1 - 1, y0 + 3.5)], WHITE, 0)


def arrow_right(c, x0, x1, y, colour, shaft=2.0, head=6.0):
    c.poly([(x0, y - shaft / 2), (x1 - head / 2, y - shaft / 2), (x1 - head / 2, y - head / 2),
            (x1, y), (x1 - head / 2, y + head / 2), (x1 - head / 2, y + shaft / 2),
            (x0, y + shaft / 2)], colour, None)


# ---- Tool-bar images (the order of the 16-pixel strips)

def ferrant_open(c):
    folder(c, 0, 6, 13, 15)
    c.poly([(3, 10), (16, 10), (13, 15), (0, 15)], OLIVE)
    arrow_right(c, 5, 14, 3, BLUE, 2, 5)


def ferrant_copy(c):
    page(c, 0, 0, 10, 11)
    page(c, 5, 4, 15, 15)


def ferrant_move(c):
    page(c, 0, 0, 11, 15)
    arrow_right(c, 5, 16, 9.5, RED, 3, 7)


def ferrant_shortcut(c):
    page(c, 4, 0, 15, 12)
    c.rect(0, 8, 8, 16, WHITE)
    c.stroke([(2.5, 13.5), (5.5, 10.5)], BLUE, 1.4)
    c.poly([(3.5, 10), (6, 10), (6, 12.5)], BLUE, None)


def ferrant_symlink(c):
    c.ring(6, 6.5, 5, 2, SILVER)
    c.ring(10, 9.5, 5, 2, BLUE)


def ferrant_mkdir(c):
    folder(c, 0, 5, 14, 15)
    for a, b in [((12, 0), (12, 6)), ((9, 3), (15, 3)), ((10, 1), (14, 5)), ((14, 1), (10, 5))]:
        c.stroke([a, b], YELLOW if a[0] != 12 else OLIVE, 1)


def ferrant_chdir(c):
    folder(c, 0, 3, 14, 13)
    c.stroke([(6, 11), (9, 14), (15, 7)], GREEN, 2)


def ferrant_reset(c):
    c.ring(8, 8, 7, 2.5, BLUE, 200, 330, None)
    c.ring(8, 8, 7, 2.5, BLUE, 20, 150, None)
    c.poly([(10.5, 5), (16, 5), (13.25, 9)], BLUE, None)
    c.poly([(0, 11), (5.5, 11), (2.75, 7)], BLUE, None)


def ferrant_undo(c):
    c.ring(9, 9.5, 6.5, 2.5, BLUE, 275, 130, None)
    c.poly([(3, 4.25), (9, 0), (9, 8.5)], BLUE, None)


def ferrant_replace(c):
    c.stroke([(7, 6), (9.5, 0.5), (12, 6)], K, 1.5)
    c.stroke([(8, 4), (11, 4)], K, 1.2)
    arrow_right(c, 8, 16, 8.5, RED, 2.5, 5)
    c.rect(9, 10.5, 14, 15.5, K, None)
    c.rect(10.5, 11.5, 12.5, 12.5, WHITE, None)
    c.rect(10.5, 13.5, 12.5, 14.5, WHITE, None)


def cobbet_copy(c):
    page(c, 0, 0, 10, 11, SILVER, 0, GREY)
    page(c, 5, 4, 15, 15, NAVY, 0, NAVY)


def cobbet_names(c):
    c.rect(0, 0, 4, 16, NAVY, None)
    for y in (2, 7, 12):
        c.rect(1, y, 3, y + 2, WHITE, None)
    for y, colour in ((2.5, K), (7, BLUE), (11.5, K)):
        c.rect(6, y, 16, y + 2, colour, None)
    c.rect(6, 14.5, 10, 15.5, GREY, None)


def cobbet_lines(c):
    page(c, 2, 0, 15, 16, None, 3)
    for y in (4, 6.5, 9, 11.5):
        c.rect(4, y, 13, y + 1, MAROON, None)


# ---- Window icons

def icon_ferrant(c):
    folder(c, 0, 3, 14, 15)
    arrow_right(c, 4, 16, 10, RED, 3, 7)


def icon_cobbet(c):
    c.rect(1, 1, 15, 16, OLIVE)
    page(c, 3, 3, 13, 15, NAVY, 0)
    c.rect(5, 0, 11, 3, SILVER)


def icon_tamsel(c):
    page(c, 0, 0, 11, 14, GREY)
    c.ring(10.5, 10.5, 5.5, 5.5, WHITE, line=K)
    c.stroke([(10.5, 7), (10.5, 10.5), (13, 10.5)], NAVY, 1.2)


def icon_ostrel(c):
    c.rect(0, 1, 16, 15, WHITE)
    c.rect(0, 1, 16, 4.5, NAVY)
    c.poly([(5, 7), (12, 10.5), (5, 14)], GREEN, K)


def icon_pimbrel(c):
    page(c, 1, 0, 13, 15, GREY)
    c.ring(11, 11, 5, 5, BLUE, line=K)
    c.rect(10.25, 7.5, 11.75, 9, WHITE, None)
    c.rect(10.25, 10, 11.75, 14.5, WHITE, None)


def icon_vesmo(c):
    """The suite as a whole (the extension, its menu entry and its package): a selected page
    on its way into a folder."""
    page(c, 0, 0, 10, 12, GREY)
    folder(c, 2, 5, 16, 16)
    arrow_right(c, 4, 14, 11, RED, 2.5, 6)


# ---- Files

def draw(picture, size):
    c = Canvas(size)
    picture(c)
    return c.px


def strip_bmp(pictures, size):
    grids = [draw(p, size) for p in pictures]
    width = size * len(pictures)
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        line = [g[y][x] for g in grids for x in range(size)]
        row = bytearray(line[i] << 4 | line[i + 1] for i in range(0, width, 2))
        pixels += row + bytes(stride - len(row))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for b, g, r in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, width, size, 1, 4, 0, len(pixels), 2835, 2835, 16,
                         0)
    offset = 14 + len(header) + len(palette)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + header + \
        palette + pixels


def icon_image(picture, size):
    grid = draw(picture, size)
    colour, mask = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):
        bits, mask_row = 0, bytearray()
        for x in range(size):
            code = grid[y][x]
            b, g, r = PALETTE[code]
            colour += bytes(4) if code == BACKGROUND else struct.pack('<BBBB', b, g, r, 255)
            bits = bits << 1 | (code == BACKGROUND)
            if x % 8 == 7:
                mask_row.append(bits)
                bits = 0
        if size % 8:
            mask_row.append(bits << (8 - size % 8))
        mask += mask_row + bytes((4 - len(mask_row) % 4) % 4)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    return header + colour + mask


def png_image(picture, size):
    """The largest image as PNG (an icon may hold PNG images since Windows Vista): small."""
    grid = draw(picture, size)
    raw = b''.join(b'\0' + b''.join(
        bytes(4) if code == BACKGROUND else bytes(PALETTE[code][::-1]) + b'\xff' for code in row)
        for row in grid)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + \
            struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) + \
        chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def ico(picture, sizes=(16, 20, 24, 32, 48, 64)):
    images = [icon_image(picture, size) if size < 64 else png_image(picture, size)
              for size in sizes]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return data + b''.join(images)


FERRANT = [ferrant_open, ferrant_copy, ferrant_move, ferrant_shortcut, ferrant_symlink,
           ferrant_mkdir, ferrant_chdir, ferrant_reset, ferrant_undo, ferrant_replace]
COBBET = [cobbet_copy, cobbet_names, cobbet_lines]

OUTPUT = {
    'ferrant/Actions24.bmp': lambda: strip_bmp(FERRANT, 24),
    'ferrant/Actions32.bmp': lambda: strip_bmp(FERRANT, 32),
    'cobbet/Actions24.bmp': lambda: strip_bmp(COBBET, 24),
    'cobbet/Actions32.bmp': lambda: strip_bmp(COBBET, 32),
    'ferrant/Ferrant.ico': lambda: ico(icon_ferrant),
    'cobbet/Cobbet.ico': lambda: ico(icon_cobbet),
    'tamsel/Tamsel.ico': lambda: ico(icon_tamsel),
    'ostrel/Ostrel.ico': lambda: ico(icon_ostrel),
    'pimbrel/Pimbrel.ico': lambda: ico(icon_pimbrel),
    'shellext/Vesmo.ico': lambda: ico(icon_vesmo),
    # The logos the Windows 11 menu package must carry.
    'installer/msix/Assets/StoreLogo.png': lambda: png_image(icon_vesmo, 50),
    'installer/msix/Assets/Square44x44Logo.png': lambda: png_image(icon_vesmo, 44),
    'installer/msix/Assets/Square150x150Logo.png': lambda: png_image(icon_vesmo, 150),
}

if __name__ == '__main__':
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for name, make in OUTPUT.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), 'wb') as f:
            f.write(make())
