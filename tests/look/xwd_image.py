"""Screenshots as xwd writes them (ZPixmap, 24 or 32 bits a pixel), read
into rows of (red, green, blue), and the contrast of colours as the WCAG
reckons it."""

import struct


class Image:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def region(self, x, y, width, height):
        return [self.at(x + i, y + j) for j in range(height) for i in range(width)]


def _shift(mask):
    return (mask & -mask).bit_length() - 1


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: not a true-colour ZPixmap ({pixmap_format}, {bits_per_pixel} bits)")
    start = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    masks = [(m, _shift(m)) for m in (red_mask, green_mask, blue_mask)]
    pixels = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        for x in range(width):
            value = int.from_bytes(row[x * step:(x + 1) * step], order)
            pixels.append(tuple((value & m) >> s for m, s in masks))
    return Image(width, height, pixels)


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)
