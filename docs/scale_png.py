#!/usr/bin/env python3
"""Enlarges a replay snapshot to the 4:3 shape a CGA monitor gave it (each dot 2 wide and 2.4 tall
for a 320x200 picture: 640x480), for the pictures in the README. Usage: scale_png.py IN OUT"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, "expects 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "expects unfiltered rows"
        rows.append(line[1:])
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    width, height, rows = read_png(sys.argv[1])
    out_w, out_h = 640, 480
    scaled = []
    for y in range(out_h):
        src = rows[y * height // out_h]
        scaled.append(b"".join(src[(x * width // out_w) * 3:(x * width // out_w) * 3 + 3] for x in range(out_w)))
    write_png(sys.argv[2], out_w, out_h, scaled)


if __name__ == "__main__":
    main()
