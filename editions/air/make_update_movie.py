#!/usr/bin/env python3
"""Writes update.swf next to this script: the air edition's stand-in for the
AIR update movie that AIR editions carry as the resource RESUPDATER and write
out beside the launcher.

It is a small, well-formed, uncompressed Flash movie (version 10, 400x300
pixels, 12 frames per second, one frame) that paints its background in the
skin's sea blue and shows nothing else. The launcher treats the movie as
opaque bytes; the stand-in only has to be a real movie of the right kind.
Only the standard library is used. Run it again after a change and commit
update.swf; the build only reads the committed file.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def rect(xmin, xmax, ymin, ymax):
    """A RECT record: 5 bits of field size, then four signed fields, in twips."""
    values = [xmin, xmax, ymin, ymax]
    nbits = max(v.bit_length() for v in values) + 1
    bits = format(nbits, "05b") + "".join(format(v & ((1 << nbits) - 1), "0%db" % nbits)
                                          for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def tag(code, body=b""):
    """A short tag header (length below 63) followed by its body."""
    assert len(body) < 63
    return struct.pack("<H", (code << 6) | len(body)) + body


def movie():
    set_background_colour = tag(9, bytes((0x1F, 0x5F, 0x8B)))
    show_frame = tag(1)
    end = tag(0)
    frame_rate = struct.pack("<H", 12 << 8)  # 8.8 fixed point
    frame_count = struct.pack("<H", 1)
    body = rect(0, 400 * 20, 0, 300 * 20) + frame_rate + frame_count
    body += set_background_colour + show_frame + end
    version = 10
    return b"FWS" + bytes((version,)) + struct.pack("<I", 8 + len(body)) + body


if __name__ == "__main__":
    with open(os.path.join(HERE, "update.swf"), "wb") as out:
        out.write(movie())
