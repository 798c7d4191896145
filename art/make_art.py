#!/usr/bin/env python3
"""Draws TALVINO's button pictures and program icon as PNG files, the
icon once more as SVG for the desktop's scalable icons, and as a Windows
icon file (.ico) for the .exe files.

Run it from anywhere; it writes next to itself. Plain Python, no libraries:
simple shapes on an RGBA canvas, written with zlib.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def disc(self, cx, cy, r, colour, edge=None):
        for y in range(self.size):
            for x in range(self.size):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if d <= r:
                    self.put(x, y, edge if edge and d > r - 1.2 else colour)

    def glyph(self, rows, x0, y0, colour, scale=1):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == '#':
                    self.rect(x0 + i * scale, y0 + j * scale, x0 + i * scale + scale - 1, y0 + j * scale + scale - 1, colour)

    def png(self):
        raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in self.px)
        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.size, self.size, 8, 6, 0, 0, 0))
        return png + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')

    def dib(self):
        """The picture as an icon's bitmap: a BITMAPINFOHEADER of twice the
        height, BGRA rows from the bottom up, then the 1-bit mask (unused
        beside the alpha channel, so all zero), each mask row padded to 4
        bytes."""
        header = struct.pack('<IiiHHIIiiII', 40, self.size, 2 * self.size, 1, 32, 0, 0, 0, 0, 0, 0)
        colours = b''.join(bytes((b, g, r, a)) for row in reversed(self.px) for (r, g, b, a) in row)
        mask = bytes(((self.size + 31) // 32) * 4 * self.size)
        return header + colours + mask

    def save(self, name):
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(self.png())


def save_ico(canvases, name):
    """A Windows icon file: bitmaps up to 128 pixels, which every Windows
    reads, and PNG for 256, as Windows' own icons have it."""
    images = [c.png() if c.size >= 256 else c.dib() for c in canvases]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, image in zip(canvases, images):
        side = c.size % 256  # 0 means 256
        data += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data + b''.join(images))


INK = (32, 32, 48, 255)
PAPER = (255, 255, 250, 255)
BLUE = (40, 90, 200, 255)
DARKBLUE = (20, 50, 130, 255)
GREEN = (40, 150, 70, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (250, 200, 40, 255)
BROWN = (150, 100, 20, 255)

NOTE = ['..####',
        '..#..#',
        '..#..#',
        '..#..#',
        '###.##',
        '##.###',
        '#.....']

QUESTION = ['.###.',
            '#...#',
            '....#',
            '...#.',
            '..#..',
            '.....',
            '..#..']

INFO = ['.#.',
        '...',
        '##.',
        '.#.',
        '.#.',
        '.#.',
        '###']


def liste():
    c = Canvas(21)
    c.rect(3, 1, 15, 19, PAPER)
    c.frame(3, 1, 15, 19, INK)
    for y in (5, 8, 11, 14):
        c.rect(5, y, 13, y, BLUE)
    c.glyph(NOTE, 12, 11, GREEN)
    c.save('liste.png')


def hilfe():
    c = Canvas(21)
    c.disc(10, 10, 9.5, YELLOW, BROWN)
    c.glyph(QUESTION, 6, 3, INK, scale=2)
    c.save('hilfe.png')


def info():
    c = Canvas(21)
    c.disc(10, 10, 9.5, BLUE, DARKBLUE)
    c.glyph(INFO, 7, 3, WHITE, scale=2)
    c.save('info.png')


class ScaledCanvas(Canvas):
    """A canvas of any size drawn in the 48-pixel icon's coordinates."""

    def __init__(self, size):
        super().__init__(size)
        self.s = size / 48

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(self.size):
            for x in range(self.size):
                u, v = (x + 0.5) / self.s, (y + 0.5) / self.s
                if x0 <= u < x1 + 1 and y0 <= v < y1 + 1:
                    self.px[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour, edge=None):
        for y in range(self.size):
            for x in range(self.size):
                u, v = (x + 0.5) / self.s - 0.5, (y + 0.5) / self.s - 0.5
                d = ((u - cx) ** 2 + (v - cy) ** 2) ** 0.5
                if d <= r:
                    self.px[y][x] = edge if edge and d > r - 1.2 else colour


class SvgCanvas:
    """The same shapes as SVG elements in a 48 x 48 view box."""

    def __init__(self):
        self.parts = []

    @staticmethod
    def fill(colour):
        return '#%02x%02x%02x' % colour[:3]

    def rect(self, x0, y0, x1, y1, colour):
        self.parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>'
                          % (x0, y0, x1 - x0 + 1, y1 - y0 + 1, self.fill(colour)))

    def frame(self, x0, y0, x1, y1, colour):
        self.parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="none" stroke="%s"/>'
                          % (x0 + 0.5, y0 + 0.5, x1 - x0, y1 - y0, self.fill(colour)))

    def disc(self, cx, cy, r, colour, edge=None):
        self.parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx + 0.5, cy + 0.5, r, self.fill(edge or colour)))
        if edge:
            self.parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx + 0.5, cy + 0.5, r - 1.2, self.fill(colour)))

    def glyph(self, rows, x0, y0, colour, scale=1):
        Canvas.glyph(self, rows, x0, y0, colour, scale)

    def save(self, name):
        svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">\n'
               + ''.join('  %s\n' % p for p in self.parts) + '</svg>\n')
        with open(os.path.join(HERE, name), 'w') as f:
            f.write(svg)


def draw_program_icon(c):
    c.rect(8, 3, 37, 44, PAPER)
    c.frame(8, 3, 37, 44, INK)
    c.frame(9, 4, 36, 43, INK)
    for y in (10, 16, 22, 28, 34):
        c.rect(13, y, 32, y + 1, BLUE)
    c.disc(35, 35, 11, GREEN, INK)
    c.glyph(NOTE, 29, 28, WHITE, scale=2)


def program_icon():
    c = Canvas(48)
    draw_program_icon(c)
    c.save('talvino.png')
    for size in (64, 128):
        c = ScaledCanvas(size)
        draw_program_icon(c)
        c.save('talvino-%d.png' % size)
    c = SvgCanvas()
    draw_program_icon(c)
    c.save('talvino.svg')
    sizes = []
    for size in (16, 24, 32, 48, 64, 128, 256):
        c = ScaledCanvas(size)
        draw_program_icon(c)
        sizes.append(c)
    save_ico(sizes, 'talvino.ico')


if __name__ == '__main__':
    liste()
    hilfe()
    info()
    program_icon()
