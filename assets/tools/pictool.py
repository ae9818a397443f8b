#!/usr/bin/env python3
"""Small helpers for scripts/make-assets: check a rendered PNG, and write the pointer file.

  pictool.py check-png FILE WIDTH HEIGHT   fails unless FILE is an 8-bit RGBA PNG of that size
  pictool.py rgba FILE                     rewrites an 8-bit RGB PNG as RGBA (cairo drops the
                                           alpha channel of pictures that are wholly opaque)
  pictool.py exact FILE SOURCE...          sets the pixels of each translucent rgb() colour that
                                           the SOURCEs (SVG or CSS) give to that exact colour
  pictool.py cursor PNG OUT HOT_X HOT_Y    writes a .cur with one 32-bpp image made from PNG
"""
import re
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunks(data):
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG")
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def png_header(data):
    kind, body = next(png_chunks(data))
    if kind != b"IHDR":
        raise ValueError("first chunk is not IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
    return width, height, depth, colour, interlace


def read_pixels(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG into (width, height, channels, rows)."""
    data = open(path, "rb").read()
    width, height, depth, colour, interlace = png_header(data)
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(f"{path}: want 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(b"".join(body for kind, body in png_chunks(data) if kind == b"IDAT"))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind != 0:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up = previous[i]
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                else:
                    up_left = previous[i - channels] if i >= channels else 0
                    p = left + up - up_left
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                    pred = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                    line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def read_rgba(path):
    width, height, channels, rows = read_pixels(path)
    if channels == 3:
        rows = [bytes(b for i in range(0, len(row), 3) for b in (*row[i:i + 3], 255))
                for row in rows]
    return width, height, rows


def write_rgba(path, width, height, rows):
    # Unfiltered rows: optipng picks the filters afterwards.
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    pixels = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    with open(path, "wb") as out:
        out.write(PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", pixels)
                  + chunk(b"IEND", b""))


def ensure_rgba(path):
    if png_header(open(path, "rb").read())[3] == 6:
        return
    write_rgba(path, *read_rgba(path))


# rgb(R,G,B) and the opacity given with it: fill="rgb(...)" fill-opacity="0.7" in SVG,
# fill: rgb(...); fill-opacity: 0.7; in CSS.
TRANSLUCENT = re.compile(r"rgb\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\)\"?\s*;?\s*"
                         r"(?:fill|stroke)-opacity\s*[=:]\s*\"?([0-9.]+)")


def translucent_colours(sources):
    colours = {}
    for source in sources:
        for r, g, b, opacity in TRANSLUCENT.findall(open(source).read()):
            colours.setdefault(round(float(opacity) * 255), []).append((int(r), int(g), int(b)))
    return colours


def exact_colours(path, sources):
    """The renderer works in premultiplied colour, so a translucent colour comes back from it up
    to one premultiplied step off (194, 195, 197 for 193, 195, 197 at 179). A pixel at that
    colour's opacity within one step of it on every channel gets the colour itself."""
    colours = translucent_colours(sources)
    if not colours:
        return
    width, height, rows = read_rgba(path)
    changed = False
    for y, row in enumerate(rows):
        line = bytearray(row)
        for x in range(width):
            alpha = line[4 * x + 3]
            for colour in colours.get(alpha, ()):
                if all(abs(line[4 * x + i] - colour[i]) * alpha <= 255 for i in range(3)):
                    changed = changed or line[4 * x:4 * x + 3] != bytes(colour)
                    line[4 * x:4 * x + 3] = bytes(colour)
                    break
        rows[y] = bytes(line)
    if changed:
        write_rgba(path, width, height, rows)


def check_png(path, width, height):
    got = png_header(open(path, "rb").read())
    want = (width, height, 8, 6, 0)
    if got != want:
        raise SystemExit(f"{path}: size, depth, colour type, interlace {got}, want {want}")


def write_cursor(png_path, out_path, hot_x, hot_y):
    width, height, rows = read_rgba(png_path)
    if (width, height) != (32, 32):
        raise SystemExit(f"{png_path}: a pointer is 32 x 32, not {width} x {height}")
    # Bitmap rows run bottom-up: colour as BGRA, then the 1-bpp AND mask (1 = transparent),
    # each mask row padded to 4 bytes.
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
        bits = 0
        for x in range(width):
            bits = (bits << 1) | (1 if row[4 * x + 3] == 0 else 0)
        mask += bits.to_bytes(width // 8, "big") + bytes((-(width // 8)) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0,
                       len(colour) + len(mask), 0, 0, 0, 0)
    image = info + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    with open(out_path, "wb") as out:
        out.write(directory + entry + image)


def main(argv):
    if len(argv) == 5 and argv[1] == "check-png":
        check_png(argv[2], int(argv[3]), int(argv[4]))
    elif len(argv) == 3 and argv[1] == "rgba":
        ensure_rgba(argv[2])
    elif len(argv) >= 4 and argv[1] == "exact":
        exact_colours(argv[2], argv[3:])
    elif len(argv) == 6 and argv[1] == "cursor":
        write_cursor(argv[2], argv[3], int(argv[4]), int(argv[5]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
