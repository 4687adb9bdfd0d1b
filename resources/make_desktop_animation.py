#!/usr/bin/env python3
"""Draws the desktop animation: a small badge that starts the game.

Writes desktop_animation.gif next to this script: 89x54 pixels, 10 frames of
100 ms, looping for ever. A dark rounded badge with a gold rim carries a
sword in a ring on the left and a play mark on the right; the ring's glow
pulses once per loop while a glint sweeps across the badge.

The frames are drawn here with signed distance fields (standard library
only) and written as PPM files; ImageMagick's convert assembles the GIF.
Run it again after a change and commit the GIF; the build only reads the
committed file.
"""
import math
import os
import subprocess
import tempfile

# The shape helpers the skin's pictures are drawn with.
from make_artwork import clamp, mix, sd_circle, sd_round_rect, sd_segment

W, H = 89, 54
FRAMES = 10
DELAY_CS = 10  # hundredths of a second per frame
HERE = os.path.dirname(os.path.abspath(__file__))

PANEL = (1.0, 1.0, 88.0, 53.0, 9.0)  # left, top, right, bottom, corner radius
RING = (26.5, 27.0, 17.0)  # centre x, centre y, radius
PLAY = ((55.0, 15.0), (55.0, 39.0), (76.0, 27.0))

NAVY_TOP = (30, 40, 66)
NAVY_BOTTOM = (12, 16, 30)
GOLD = (214, 178, 102)
GOLD_LIGHT = (252, 226, 160)
GOLD_DARK = (128, 96, 44)
STEEL = (214, 224, 236)
GLOW = (255, 196, 92)
DESKTOP = (8, 10, 18)  # round the badge's corners, a dark edge on any desktop


def sd_triangle(x, y, tri):
    """Distance to a triangle (negative inside)."""
    d = min(sd_segment(x, y, *tri[i], *tri[(i + 1) % 3]) for i in range(3))
    crosses = []
    for i in range(3):
        (ax, ay), (bx, by) = tri[i], tri[(i + 1) % 3]
        crosses.append((bx - ax) * (y - ay) - (by - ay) * (x - ax))
    inside = all(c >= 0 for c in crosses) or all(c <= 0 for c in crosses)
    return -d if inside else d


def cover(d):
    """Coverage of a pixel by a shape at signed distance d (one-pixel ramp)."""
    return clamp(0.5 - d)


def sword(x, y):
    """Coverage of the sword: blade, guard, grip and pommel; and of its edge light."""
    cx, cy = RING[0], RING[1]
    blade = sd_segment(x, y, cx, cy - 13.5, cx, cy + 4.0) - 1.6
    tip = sd_segment(x, y, cx, cy - 15.5, cx, cy - 12.0) - 0.7
    guard = sd_segment(x, y, cx - 7.0, cy + 5.0, cx + 7.0, cy + 5.0) - 1.3
    grip = sd_segment(x, y, cx, cy + 6.0, cx, cy + 11.0) - 1.1
    pommel = sd_circle(x, y, (cx, cy + 12.5, 1.9))
    steel = cover(min(blade, tip))
    gold = cover(min(guard, grip, pommel))
    return steel, gold


def pixel(x, y, frame):
    phase = frame / FRAMES
    pulse = 0.5 - 0.5 * math.cos(2 * math.pi * phase)  # 0 .. 1 .. 0 over the loop

    d_panel = sd_round_rect(x, y, PANEL)
    inside = cover(d_panel)
    colour = mix(NAVY_TOP, NAVY_BOTTOM, clamp(y / H))

    # The ring's glow, then the ring itself.
    d_ring = abs(sd_circle(x, y, RING)) - 1.6
    glow = math.exp(-max(d_ring, 0.0) / (2.2 + 2.5 * pulse)) * (0.35 + 0.55 * pulse)
    colour = mix(colour, GLOW, clamp(glow) * 0.8)
    ring_light = clamp(0.5 + (RING[1] - y) / (2 * RING[2]))
    colour = mix(colour, mix(GOLD_DARK, GOLD_LIGHT, ring_light), cover(d_ring))

    steel, gold = sword(x, y)
    colour = mix(colour, mix(STEEL, (255, 255, 255), pulse * 0.5), steel)
    colour = mix(colour, GOLD, gold)

    # The play mark, lit from above, with a soft inner edge.
    d_play = sd_triangle(x, y, PLAY)
    play_light = clamp((39.0 - y) / 24.0)
    colour = mix(colour, mix(GOLD_DARK, GOLD_LIGHT, play_light), cover(d_play))

    # The glint: a slanted band of light crossing the badge once per loop.
    centre = -24.0 + phase * (W + 48.0)
    band = abs((x + 0.45 * (y - H / 2)) - centre)
    colour = mix(colour, (255, 255, 255), clamp(1.0 - band / 5.0) * 0.45)

    # The gold rim.
    rim = abs(d_panel + 1.0) - 0.9
    colour = mix(colour, mix(GOLD_DARK, GOLD_LIGHT, clamp(1.0 - y / H)), cover(rim))

    colour = mix(DESKTOP, colour, inside)
    return tuple(int(round(clamp(c / 255.0) * 255)) for c in colour)


def supersampled(x, y, frame):
    total = [0.0, 0.0, 0.0]
    for sx in (0.25, 0.75):
        for sy in (0.25, 0.75):
            c = pixel(x + sx, y + sy, frame)
            for i in range(3):
                total[i] += c[i] / 4
    return bytes(int(round(v)) for v in total)


def main():
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for frame in range(FRAMES):
            rows = b"".join(supersampled(x, y, frame) for y in range(H) for x in range(W))
            name = os.path.join(folder, "frame%02d.ppm" % frame)
            with open(name, "wb") as out:
                out.write(b"P6\n%d %d\n255\n" % (W, H) + rows)
            names.append(name)
        target = os.path.join(HERE, "desktop_animation.gif")
        subprocess.run(["convert", "-delay", str(DELAY_CS), "-loop", "0", *names,
                        "-dither", "None", "+map", target], check=True)


if __name__ == "__main__":
    main()
