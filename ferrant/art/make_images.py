#!/usr/bin/env python3
"""Writes Ferrant's tool bar strip (ten 16 x 16 pictures, 4-bit colour, magenta background)
and its window icon (16 x 16 and 32 x 32) from the pixel pictures below.
Run from this folder: python3 make_images.py"""
import struct

# The standard 16-colour palette (B, G, R); '.' is the magenta background.
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
           (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
CODES = {'k': 0, 'R': 1, 'G': 2, 'o': 3, 'n': 4, 'p': 5, 't': 6, 's': 7, 'g': 8, 'r': 9,
         'l': 10, 'y': 11, 'b': 12, '.': 13, 'c': 14, 'w': 15}

PICTURES = [
    # 0 open the target: an open folder with an arrow going in
    """
................
.........bb.....
..........bb....
.....bbbbbbbb...
..........bb....
.kkkk....bb.....
kyyyyk..........
kyyyykkkkkkkk...
kyyyyyyyyyyyk...
kyykkkkkkkkkkkk.
kyykoooooooooook
kykoooooooooook.
kykooooooooook..
kkoooooooooook..
kkkkkkkkkkkkk...
................""",
    # 1 copy: two pages
    """
kkkkkkkk........
kwwwwwwkk.......
kwgggwwkwk......
kwwwwwwkkkk.....
kwggkkkkkkkk....
kwwwkwwwwwwkk...
kwggkwgggwwkwk..
kwwwkwwwwwwkkkk.
kwggkwgggggwwwk.
kwwwkwwwwwwwwwk.
kkkkkwgggggggwk.
....kwwwwwwwwwk.
....kwgggggggwk.
....kwwwwwwwwwk.
....kkkkkkkkkkk.
................""",
    # 2 move: a page and an arrow leaving it
    """
kkkkkkkk........
kwwwwwwkk.......
kwgggwwkwk......
kwwwwwwkkkk.....
kwgggggwwwk.....
kwwwwwwwwwk.....
kwggggggwwk.r...
kwwwwwwwwwk.rr..
kwgggrrrrrrrrrr.
kwwwwrrrrrrrrrrr
kwgggrrrrrrrrrr.
kwwwwwwwwwk.rr..
kwgggggggwk.r...
kwwwwwwwwwk.....
kkkkkkkkkkk.....
................""",
    # 3 shortcut: a page with the shortcut arrow
    """
...kkkkkkkk.....
...kwwwwwwkk....
...kwgggwwkwk...
...kwwwwwwkkkk..
...kwgggggwwwk..
...kwwwwwwwwwk..
...kwgggggggwk..
...kwwwwwwwwwk..
kkkkkkkkwgggwk..
kwwwwwwkwwwwwk..
kwwwbbbkwgggwk..
kwwwwbbkwwwwwk..
kwwbbwbkwwwwwk..
kwbbwwwkkkkkkk..
kwwwwwwk........
kkkkkkkk........""",
    # 4 symbolic link: two chain links
    """
................
................
..gggggg........
.gsssssgg.......
gsg....gsg......
gsg....gsg......
gsg..bbbbbbb....
.gsgbbnnnnnbb...
..gbbgg...gnbb..
...bn.gsssg.nb..
...bn......nbb..
...bbnnnnnnbb...
....bbbbbbbb....
................
................
................""",
    # 5 folder creation: a folder with a new mark
    """
...........y....
.........y.y.y..
..........yyy...
.kkkk....yyyyy..
kyyyyk....yyy...
kyyyykkkkky.y.y.
kyyyyyyyyyykyk..
kywwwwwwwwwwwk..
kywyyyyyyyyyyk..
kywyyyyyyyyyyk..
kywyyyyyyyyyyk..
kywyyyyyyyyyyk..
kywyyyyyyyyyyk..
kyyyyyyyyyyyyk..
kkkkkkkkkkkkkk..
................""",
    # 6 folder choice: a folder with a check mark
    """
................
................
.kkkk...........
kyyyyk..........
kyyyykkkkkkkk...
kyyyyyyyyyyyk...
kywwwwwwwwwwk...
kywyyyyyyyyyk.GG
kywyyyyyyyyyyGG.
kywyyyyyyyyyGGk.
kywyyGGyyyyGGyk.
kywyyyGGyyGGyyk.
kywyyyyGGGGyyyk.
kyyyyyyyGGyyyyk.
kkkkkkkkkkkkkkk.
................""",
    # 7 reset: a circle of arrows
    """
................
.....bbbbbb.....
...bbnnnnnnbb...
..bnn......nnb..
.bn..........b..
.bn.........bbb.
bn.........bbbbb
bn..........bbb.
bn...........b..
.b..............
.bbb.........nb.
bbbbb........nb.
.bbb........nnb.
..b.nn....nnbb..
.....nnnnnnbb...
................""",
    # 8 undo: an arrow turning back
    """
................
................
.....b..........
....bb..........
...bbbnnnnnn....
..bbbbbbbbbbnn..
...bbb......bbn.
....bb.......bbn
.....b........bn
..............bn
..............bn
.............bbn
............bbn.
.........bbbbn..
.........bbnn...
................""",
    # 9 replace: A becomes B
    """
..kk............
.kkkk...........
kk..kk..........
kkkkkk..........
kk..kk.....r....
kk..kk.....rr...
.......rrrrrrr..
.......rrrrrrrr.
.......rrrrrrr..
...........rr...
........kkkkkr..
........kk..kk..
........kkkkk...
........kk..kk..
........kkkkk...
................""",
]

ICON16 = """
................
.kkkk...........
kyyyyk..........
kyyyykkkkkkkk...
kyyyyyyyyyyyk...
kywwwwwwwwwwk...
kywyyyyyyyyyk.r.
kywyyyyyyyyyk.rr
kywyyyyrrrrrrrrr
kywyyyyrrrrrrrrr
kywyyyyyyyyyk.rr
kywyyyyyyyyyk.r.
kyyyyyyyyyyyk...
kkkkkkkkkkkkk...
................
................"""


def rows_of(picture):
    rows = [line for line in picture.strip('\n').split('\n')]
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), picture
    return rows


def strip_bmp(pictures):
    width, height = 16 * len(pictures), 16
    grids = [rows_of(p) for p in pictures]
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        line = [CODES[g[y][x]] for g in grids for x in range(16)]
        row = bytearray(line[i] << 4 | line[i + 1] for i in range(0, width, 2))
        row += bytes(stride - len(row))
        pixels += row
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for b, g, r in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(pixels), 2835, 2835,
                         16, 0)
    offset = 14 + len(header) + len(palette)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + header + \
        palette + pixels


def icon_image(rows, scale):
    size = 16 * scale
    colour, mask = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):
        bits = 0
        mask_row = bytearray()
        for x in range(size):
            code = CODES[rows[y // scale][x // scale]]
            b, g, r = PALETTE[code]
            alpha = 0 if code == 13 else 255
            colour += struct.pack('<BBBB', b, g, r, alpha) if alpha else bytes(4)
            bits = bits << 1 | (1 if alpha == 0 else 0)
            if x % 8 == 7:
                mask_row.append(bits)
                bits = 0
        mask_row += bytes((4 - len(mask_row) % 4) % 4)
        mask += mask_row
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    return size, header + colour + mask


def ico(rows):
    images = [icon_image(rows, 1), icon_image(rows, 2)]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return data + b''.join(image for _, image in images)


with open('../Actions.bmp', 'wb') as f:
    f.write(strip_bmp(PICTURES))
with open('../Ferrant.ico', 'wb') as f:
    f.write(ico(rows_of(ICON16)))
