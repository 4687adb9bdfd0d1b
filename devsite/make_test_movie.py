#!/usr/bin/env python3
"""Writes the development site's Flash movie (an uncompressed SWF, AVM1).

The stage (400 x 300, dark teal) holds two movie clips:
- "runner": a gold bar that crosses a dark track, one step per frame (12 frames
  at 12 frames a second, looping), so the stage changes while it plays;
- "marker": a square that the keyboard colours: R turns it blue, G green (its
  clip script reads Key.getCode() on each key press), grey until then.

Usage: make_test_movie.py OUT.swf [OUT.cpp]
With OUT.cpp it also writes the movie's bytes as devsite::testMovie().
"""
import struct
import sys

TWIPS = 20
WIDTH, HEIGHT = 400, 300
FRAME_RATE = 12
RUNNER_FRAMES = 12

BACKGROUND = (0x1E, 0x5F, 0x74)
TRACK = (0x10, 0x24, 0x30)
BAR = (0xFF, 0xC8, 0x1E)
GREY = (0x90, 0x90, 0x90)
BLUE = (0x28, 0x50, 0xF0)
GREEN = (0x20, 0xD0, 0x40)


class Bits:
    """Big-endian bit writer, as SWF packs its records."""

    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, value, width):
        self.value = (self.value << width) | (value & ((1 << width) - 1))
        self.count += width

    def bytes(self):
        pad = (-self.count) % 8
        return (self.value << pad).to_bytes((self.count + pad) // 8, "big")


def signed_width(*values):
    width = 1
    while any(not (-(1 << (width - 1)) <= v < (1 << (width - 1))) for v in values):
        width += 1
    return width


def rect(xmin, xmax, ymin, ymax):
    bits = Bits()
    width = signed_width(xmin, xmax, ymin, ymax)
    bits.put(width, 5)
    for v in (xmin, xmax, ymin, ymax):
        bits.put(v, width)
    return bits.bytes()


def matrix(x, y):
    bits = Bits()
    bits.put(0, 1)  # no scale
    bits.put(0, 1)  # no rotation
    width = signed_width(x * TWIPS, y * TWIPS)
    bits.put(width, 5)
    bits.put(x * TWIPS, width)
    bits.put(y * TWIPS, width)
    return bits.bytes()


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def define_rectangle(shape_id, width, height, colour):
    """DefineShape: a filled rectangle with its top-left corner at the origin."""
    w, h = width * TWIPS, height * TWIPS
    body = struct.pack("<H", shape_id) + rect(0, w, 0, h)
    body += bytes([1, 0x00]) + bytes(colour)  # one solid fill
    body += bytes([0])  # no line styles
    body += bytes([0x10])  # 1 fill bit, 0 line bits
    bits = Bits()
    # Style change: fill style 1, move to (0, 0).
    bits.put(0, 1)
    bits.put(0b00011, 5)  # new styles 0, line 0, fill1 1, fill0 0, move 1
    bits.put(1, 5)
    bits.put(0, 1)
    bits.put(0, 1)
    bits.put(1, 1)  # fill style 1
    for dx, dy in ((w, 0), (0, h), (-w, 0), (0, -h)):
        width_ = signed_width(dx, dy)
        bits.put(1, 1)  # edge
        bits.put(1, 1)  # straight
        bits.put(width_ - 2, 4)
        bits.put(0, 1)  # not a general line
        bits.put(1 if dx == 0 else 0, 1)  # vertical?
        bits.put(dy if dx == 0 else dx, width_)
    bits.put(0, 6)  # end of shape
    return tag(2, body + bits.bytes())


PLACE_MOVE, PLACE_CHARACTER, PLACE_MATRIX, PLACE_NAME, PLACE_ACTIONS = 0x01, 0x02, 0x04, 0x20, 0x80


def place(depth, character=None, x=None, y=None, name=None, actions=None, move=False):
    flags = (PLACE_MOVE if move else 0) | (PLACE_CHARACTER if character is not None else 0)
    flags |= (PLACE_MATRIX if x is not None else 0) | (PLACE_NAME if name else 0)
    flags |= PLACE_ACTIONS if actions else 0
    body = struct.pack("<BH", flags, depth)
    if character is not None:
        body += struct.pack("<H", character)
    if x is not None:
        body += matrix(x, y)
    if name:
        body += name.encode() + b"\0"
    if actions:
        body += actions
    return tag(26, body)


def remove(depth):
    return tag(28, struct.pack("<H", depth))


SHOW_FRAME = tag(1)
END = tag(0)


# AVM1 actions.
def action(code, payload=b""):
    if code < 0x80:
        return bytes([code])
    return bytes([code]) + struct.pack("<H", len(payload)) + payload


def push_string(text):
    return action(0x96, b"\x00" + text.encode() + b"\0")


def push_int(value):
    return action(0x96, b"\x07" + struct.pack("<i", value))


STOP = action(0x07)


def goto_frame(index):
    return action(0x81, struct.pack("<H", index))


def do_action(*actions):
    return tag(12, b"".join(actions) + b"\0")


def when_key(code, then):
    """if (Key.getCode() == code) then"""
    test = push_int(0) + push_string("Key") + action(0x1C) + push_string("getCode")
    test += action(0x52) + push_int(code) + action(0x49) + action(0x12)
    return test + action(0x9D, struct.pack("<h", len(then))) + then


def clip_actions_on_key_down(actions):
    key_down = b"\x40\x00\x00\x00"
    body = actions + b"\0"
    record = key_down + struct.pack("<I", len(body)) + body
    return struct.pack("<H", 0) + key_down + record + b"\0\0\0\0"


def sprite(sprite_id, frames):
    body = struct.pack("<HH", sprite_id, len(frames))
    for frame in frames:
        body += b"".join(frame) + SHOW_FRAME
    return tag(39, body + END)


def movie():
    track, bar, grey, blue, green = 1, 2, 3, 4, 5
    runner, marker = 10, 11
    tags = [tag(69, struct.pack("<I", 0)), tag(9, bytes(BACKGROUND))]
    tags += [
        define_rectangle(track, 360, 60, TRACK),
        define_rectangle(bar, 30, 60, BAR),
        define_rectangle(grey, 120, 120, GREY),
        define_rectangle(blue, 120, 120, BLUE),
        define_rectangle(green, 120, 120, GREEN),
    ]
    step = (360 - 30) // (RUNNER_FRAMES - 1)
    frames = [[place(1, track, 0, 0), place(2, bar, 0, 0)]]
    frames += [[place(2, x=i * step, y=0, move=True)] for i in range(1, RUNNER_FRAMES)]
    tags.append(sprite(runner, frames))
    tags.append(
        sprite(
            marker,
            [
                [place(1, grey, 0, 0), do_action(STOP)],
                [remove(1), place(1, blue, 0, 0), do_action(STOP)],
                [remove(1), place(1, green, 0, 0), do_action(STOP)],
            ],
        )
    )
    keys = when_key(ord("R"), goto_frame(1)) + when_key(ord("G"), goto_frame(2))
    tags.append(place(1, runner, 20, 30, name="runner"))
    tags.append(place(2, marker, 140, 140, name="marker", actions=clip_actions_on_key_down(keys)))
    tags += [do_action(STOP), SHOW_FRAME, END]
    body = rect(0, WIDTH * TWIPS, 0, HEIGHT * TWIPS) + struct.pack("<HH", FRAME_RATE << 8, 1)
    body += b"".join(tags)
    return b"FWS" + bytes([8]) + struct.pack("<I", 8 + len(body)) + body


def cpp_source(data):
    lines = ["// Written by devsite/make_test_movie.py.", '#include "devsite/test_movie.h"', "",
             "namespace devsite {", "namespace {", "constexpr unsigned char kMovie[] = {"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 16]) + ",")
    lines += ["};", "}  // namespace", "",
              "std::string testMovie() {",
              "  return std::string(reinterpret_cast<const char*>(kMovie), sizeof kMovie);",
              "}", "", "}  // namespace devsite", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    data = movie()
    with open(sys.argv[1], "wb") as out:
        out.write(data)
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w") as out:
            out.write(cpp_source(data))


if __name__ == "__main__":
    main()
