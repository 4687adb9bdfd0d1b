#!/usr/bin/env python3
"""Draws the launcher's skin: the background picture and the button faces.

Writes, next to this script:
  dlqbg.png                          1199x703 RGBA, the login screen's outline
  CLOSEUP/CLOSEOVER/CLOSEDOWN.png    29x55, the close button's three faces
  MINIUP/MINIOVER/MINIDOWN.png       29x56, the minimise button's three faces
  GBTN<name>UP/OVER/DOWN.png         18x18, the game window's title-bar buttons (MENU, TRAY,
                                     MIN, MAX, RESTORE, CLOSE), opaque over its title bar
  MAINICON.png                       48x48 RGBA, the window icon
  MAINICON.ico                       the same emblem as a Windows icon file, drawn at each size
                                     the shell shows (16, 20, 24, 32, 48 and 256 pixels)

  icons/MAINICON-<n>.png             the same emblem drawn at n x n (16, 22, 24, 32, 48, 64,
                                     128, 256) for the desktop's icon theme

"python3 make_artwork.py titlebar" draws only the title-bar buttons and the icon;
"python3 make_artwork.py icons" only the icon theme's sizes.

Only the standard library is used (zlib for the PNG stream). The shapes are
signed distance fields, so edges are anti-aliased and the outline has a soft
drop shadow. The button faces are opaque: each is drawn over the background
pixels it will cover, so it blends in wherever the window system cannot mix
the two windows' alpha. Run it again after a change and commit the PNGs; the
build only reads the committed files.
"""
import math
import os
import struct
import zlib

W, H = 1199, 703
HERE = os.path.dirname(os.path.abspath(__file__))

# Where the login window puts its browser and buttons (client coordinates of
# the login window, which lies exactly on the picture).
BROWSER = (299, 189, 847, 487)
CLOSE = (1144, 198, 29, 55)
MINI = (1144, 259, 29, 56)

PANEL = (262, 128, 1188, 692, 26)  # left, top, right, bottom, corner radius
BANNER = (468, 70, 982, 156, 34)
EMBLEM = (152, 318, 138)  # centre x, centre y, radius
SHADOW = 16.0
BORDER = 4.0

GOLD = (206, 170, 98)
GOLD_DARK = (120, 92, 44)
CREAM = (244, 230, 196)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sd_round_rect(x, y, box):
    left, top, right, bottom, r = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - r, (bottom - top) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_circle(x, y, circle):
    cx, cy, r = circle
    return math.hypot(x - cx, y - cy) - r


def sd_segment(x, y, ax, ay, bx, by):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = clamp((px * dx + py * dy) / (dx * dx + dy * dy))
    return math.hypot(px - dx * t, py - dy * t)


# A 5x7 bitmap font for the title, just the letters it needs.
FONT = {
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    " ": ["00000"] * 7,
}
TITLE = "SALTMERE"
CELL = 5  # pixels per font dot


def title_cells():
    """Rounded dots of the title text, as (centre x, centre y) pairs."""
    advance = 6 * CELL
    width = len(TITLE) * advance - CELL
    x0 = (BANNER[0] + BANNER[2]) / 2 - width / 2
    y0 = (BANNER[1] + BANNER[3]) / 2 - 7 * CELL / 2 + 4
    dots = []
    for i, ch in enumerate(TITLE):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    dots.append((x0 + i * advance + col * CELL + CELL / 2, y0 + row * CELL + CELL / 2))
    return dots


DOTS = title_cells()
DOT_INDEX = {}
for dx, dy in DOTS:
    DOT_INDEX.setdefault((int(dx) // CELL, int(dy) // CELL), []).append((dx, dy))


def title_coverage(x, y):
    """Coverage 0..1 of the title's letters at a pixel (square dots, soft edge)."""
    best = 0.0
    kx, ky = int(x) // CELL, int(y) // CELL
    for ix in (kx - 1, kx, kx + 1):
        for iy in (ky - 1, ky, ky + 1):
            for cx, cy in DOT_INDEX.get((ix, iy), ()):
                d = max(abs(x - cx), abs(y - cy)) - CELL / 2 - 0.8
                best = max(best, clamp(0.5 - d))
    return best


def panel_colour(x, y):
    t = clamp((y - PANEL[1]) / (PANEL[3] - PANEL[1]))
    base = mix((30, 66, 92), (10, 24, 38), t)
    # A faint diagonal sheen across the upper right.
    sheen = clamp(1.0 - abs((x - y * 1.6) - 500) / 420) * (1 - t) * 0.18
    base = mix(base, (120, 170, 200), sheen)
    # The recessed frame around the browser.
    bl, bt, bw, bh = BROWSER
    fd = sd_round_rect(x, y, (bl - 8, bt - 8, bl + bw + 8, bt + bh + 8, 8))
    if fd < 0:
        base = mix(base, (6, 14, 22), 0.75)
        if fd > -1.5:
            base = mix(base, GOLD_DARK, 0.8)
    elif fd < 1.5:
        base = mix(base, GOLD, 0.6 * (1 - fd / 1.5))
    return base


def emblem_colour(x, y):
    cx, cy, r = EMBLEM
    d = math.hypot(x - cx, y - cy)
    base = mix((48, 104, 136), (12, 30, 48), clamp(d / r))
    # Two gold rings.
    for ring, width in ((r - 22, 3.0), (r - 48, 1.6)):
        cov = clamp(width / 2 + 0.5 - abs(d - ring))
        base = mix(base, GOLD, cov)
    # Waves inside the inner ring: the salt sea.
    if d < r - 50:
        for k in range(3):
            wy = cy + 16 + k * 22 + 8 * math.sin((x - cx) / 16.0 + k)
            cov = clamp(2.2 - abs(y - wy)) * clamp((r - 50 - d) / 6)
            base = mix(base, (150, 200, 214), cov * 0.8)
        # A star above the waves.
        sx, sy = cx, cy - 38
        ang = math.atan2(y - sy, x - sx)
        rr = math.hypot(x - sx, y - sy)
        star = 10 + 12 * abs(math.cos(2.5 * ang)) ** 3
        base = mix(base, CREAM, clamp(star - rr + 0.5))
    return base


def banner_colour(x, y):
    t = clamp((y - BANNER[1]) / (BANNER[3] - BANNER[1]))
    base = mix((104, 48, 34), (54, 22, 18), t)
    cov = title_coverage(x, y)
    if cov > 0:
        base = mix(base, mix(CREAM, GOLD, t), cov)
    return base


def background_pixel(x, y):
    """Straight-alpha RGBA of the background picture at a pixel centre."""
    px, py = x + 0.5, y + 0.5
    dp = sd_round_rect(px, py, PANEL)
    db = sd_round_rect(px, py, BANNER)
    de = sd_circle(px, py, EMBLEM)
    d = min(dp, db, de)
    if d > SHADOW:
        return (0, 0, 0, 0)
    if d >= 0.5:
        # The soft shadow around the outline.
        s = 1 - (d - 0.5) / (SHADOW - 0.5)
        return (0, 0, 0, int(round(150 * s * s)))
    # Which shape is on top: the emblem over the banner over the panel.
    if de < 0.5:
        colour = emblem_colour(px, py)
        own = de
    elif db < 0.5:
        colour = banner_colour(px, py)
        own = db
    else:
        colour = panel_colour(px, py)
        own = dp
    # A gold border along every shape's edge, bevelled.
    if own > -BORDER:
        depth = clamp(-own / BORDER)
        bevel = 0.65 + 0.35 * math.sin(depth * math.pi)
        colour = mix(colour, tuple(c * bevel for c in GOLD), clamp(own + BORDER + 0.5) * 0.95)
    # Anti-aliased edge: alpha from coverage, with the shadow under it.
    cov = clamp(0.5 - d)
    alpha = cov + (1 - cov) * 150 / 255
    colour = tuple(c * cov / alpha for c in colour)
    return tuple(int(round(clamp(c / 255) * 255)) for c in colour) + (int(round(alpha * 255)),)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


ICON_SIZES = (16, 20, 24, 32, 48, 256)


def png_bytes(width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def dib_icon_image(size, rows):
    """An icon image as the shell reads it: a 32-bit bottom-up BGRA bitmap of
    twice the height (colour, then the 1-bit AND mask, set where the pixel is
    fully transparent)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(colour) + bytes(mask)


def write_ico(path, images):
    """A Windows icon file of (size, rows) images: bitmaps up to 48 pixels,
    which every version of the shell reads, and a PNG for 256."""
    blobs = [png_bytes(size, size, rows) if size >= 256 else dib_icon_image(size, rows)
             for size, rows in images]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for (size, _), blob in zip(images, blobs):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(blobs))


def button_face(rect, glyph, state):
    """An opaque face drawn over the background it covers."""
    left, top, w, h = rect
    fill = {"UP": ((56, 92, 116), (28, 50, 68)),
            "OVER": ((92, 142, 170), (46, 84, 108)),
            "DOWN": ((24, 42, 58), (40, 68, 88))}[state]
    shift = 1 if state == "DOWN" else 0
    ink = CREAM if state != "OVER" else (255, 246, 220)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            bx, by = left + x, top + y
            bg = background_pixel(bx, by)
            colour = bg[:3]
            px, py = x + 0.5, y + 0.5
            d = sd_round_rect(px, py, (1, 1, w - 1, h - 1, 7))
            if d < 0.5:
                t = clamp(py / h)
                face = mix(fill[0], fill[1], t)
                if d > -1.5:
                    face = mix(face, GOLD, 0.85)
                cx, cy = w / 2 + shift, h / 2 + shift
                if glyph == "close":
                    g = min(sd_segment(px, py, cx - 6, cy - 6, cx + 6, cy + 6),
                            sd_segment(px, py, cx - 6, cy + 6, cx + 6, cy - 6)) - 1.6
                else:
                    g = sd_segment(px, py, cx - 7, cy + 3, cx + 7, cy + 3) - 1.6
                face = mix(face, ink, clamp(0.5 - g))
                colour = mix(colour, face, clamp(0.5 - d))
            row.extend(int(round(c)) for c in colour)
            row.append(255)
        rows.append(row)
    return rows


TITLE_BAR = (28, 26, 22)  # the game window's colour (red, green, blue)
TITLE_INK = (184, 152, 91)


def sd_square(x, y, left, top, size, width):
    """Distance to the outline of a square, for strokes of that width."""
    return abs(sd_round_rect(x, y, (left, top, left + size, top + size, 0.5))) - width / 2


def title_glyph(name, px, py, c):
    """Signed distance to a title-bar glyph centred on c (negative inside)."""
    line = 0.75
    if name == "MENU":
        return min(sd_segment(px, py, c - 4, c + dy, c + 4, c + dy) for dy in (-3, 0, 3)) - line
    if name == "TRAY":
        arrow = min(sd_segment(px, py, c, c - 5, c, c + 1),
                    sd_segment(px, py, c - 3, c - 2, c, c + 1),
                    sd_segment(px, py, c + 3, c - 2, c, c + 1))
        tray = min(sd_segment(px, py, c - 5, c + 4, c + 5, c + 4),
                   sd_segment(px, py, c - 5, c + 2, c - 5, c + 4),
                   sd_segment(px, py, c + 5, c + 2, c + 5, c + 4))
        return min(arrow, tray) - line
    if name == "MIN":
        return sd_segment(px, py, c - 4.5, c + 3.5, c + 4.5, c + 3.5) - line - 0.25
    if name == "MAX":
        return min(sd_square(px, py, c - 4.5, c - 4.5, 9, 1.5),
                   sd_segment(px, py, c - 4.5, c - 4, c + 4.5, c - 4) - 1.0)
    if name == "RESTORE":
        back = sd_square(px, py, c - 2.5, c - 5, 7, 1.4)
        front_box = sd_round_rect(px, py, (c - 5, c - 2.5, c + 2, c + 4.5, 0.5))
        front = abs(front_box) - 0.7
        return min(front, back if front_box > 0.7 else 99.0)
    # CLOSE
    return min(sd_segment(px, py, c - 4, c - 4, c + 4, c + 4),
               sd_segment(px, py, c - 4, c + 4, c + 4, c - 4)) - line - 0.15


def title_button(name, state):
    """An 18x18 face over the title bar's colour."""
    size = 18
    hot = name == "CLOSE"
    plate = {"UP": None,
             "OVER": (150, 48, 40) if hot else (70, 62, 48),
             "DOWN": (110, 32, 28) if hot else (48, 42, 32)}[state]
    ink = {"UP": TITLE_INK, "OVER": (250, 226, 170), "DOWN": (220, 190, 130)}[state]
    shift = 0.5 if state == "DOWN" else 0.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5 - shift, y + 0.5 - shift
            colour = TITLE_BAR
            if plate is not None:
                d = sd_round_rect(x + 0.5, y + 0.5, (0.5, 0.5, size - 0.5, size - 0.5, 3))
                colour = mix(colour, plate, clamp(0.5 - d))
                colour = mix(colour, TITLE_INK, 0.35 * clamp(1 - abs(d + 0.5)))
            g = title_glyph(name, px, py, size / 2)
            colour = mix(colour, ink, clamp(0.5 - g))
            row.extend(int(round(c)) for c in colour)
            row.append(255)
        rows.append(row)
    return rows


def window_icon(size=48):
    """The launcher's emblem: a gold-rimmed disc with salt waves and a crystal."""
    rows = []
    k = size / 48.0
    for y in range(size):
        row = []
        for x in range(size):
            px, py = (x + 0.5) / k, (y + 0.5) / k
            d = sd_circle(px, py, (24, 24, 22))
            t = clamp(py / 48)
            colour = mix((30, 74, 102), (10, 30, 46), t)
            for base in (29.0, 35.0):
                wave = abs(py - (base + 2.2 * math.sin(px / 3.2))) - 1.4
                colour = mix(colour, (120, 178, 200), clamp(0.5 - wave / k) * 0.9)
            crystal = max(abs(px - 24) * 1.6 + abs(py - 17) - 9.5, -1.0)
            colour = mix(colour, CREAM, clamp(0.5 - crystal * 0.8))
            rim = abs(d + 1.6) - 1.6
            colour = mix(colour, GOLD, clamp(0.5 - rim))
            alpha = clamp(0.5 - d * k)
            row.extend(int(round(c)) for c in colour)
            row.append(int(round(255 * alpha)))
        rows.append(row)
    return rows


def draw_title_bar():
    for name in ("MENU", "TRAY", "MIN", "MAX", "RESTORE", "CLOSE"):
        for state in ("UP", "OVER", "DOWN"):
            write_png(os.path.join(HERE, "GBTN" + name + state + ".png"), 18, 18,
                      title_button(name, state))
    write_png(os.path.join(HERE, "MAINICON.png"), 48, 48, window_icon())
    write_ico(os.path.join(HERE, "MAINICON.ico"), [(size, window_icon(size)) for size in ICON_SIZES])


ICON_THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def draw_theme_icons():
    folder = os.path.join(HERE, "icons")
    os.makedirs(folder, exist_ok=True)
    for size in ICON_THEME_SIZES:
        write_png(os.path.join(folder, "MAINICON-%d.png" % size), size, size, window_icon(size))


def main():
    draw_title_bar()
    draw_theme_icons()
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            row.extend(background_pixel(x, y))
        rows.append(row)
    write_png(os.path.join(HERE, "dlqbg.png"), W, H, rows)
    for name, rect, glyph in (("CLOSE", CLOSE, "close"), ("MINI", MINI, "mini")):
        for state in ("UP", "OVER", "DOWN"):
            write_png(os.path.join(HERE, name + state + ".png"), rect[2], rect[3],
                      button_face(rect, glyph, state))


if __name__ == "__main__":
    import sys
    if sys.argv[1:] == ["titlebar"]:
        draw_title_bar()
    elif sys.argv[1:] == ["icons"]:
        draw_theme_icons()
    else:
        main()
