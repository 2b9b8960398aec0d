#!/usr/bin/env python3
"""Waits until the X window with a given title shows the picture of a replay PNG.

The window's picture is read back from the display (ImageMagick's import), the 4:3 picture is
found inside the window as the window back end places it, and each of the PNG's pixels is read
at its centre there. The title page's ball rolls all the time, so the window and the replay
show it at two places: every pixel must match except within two ball-sized boxes. Exit status
0 once a read-back matches, 1 when none has within the wait.
"""
import argparse
import re
import subprocess
import sys
import time
import zlib

ASPECT_W, ASPECT_H = 4, 3
BALL_BOX = 16  # native pixels: more than the ball and the trail a present may catch


def read_png(path):
    """Width, height and RGB rows of an 8-bit RGB PNG with no interlace."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8] == 8 and body[9] == 2 and body[12] == 0, "8-bit RGB, no interlace"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        assert line[0] == 0, "the replay writes every row unfiltered"
        rows.append(line[1:])
    return width, height, rows


def find_window(title):
    out = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    wid = re.search(r"Window id: (0x[0-9a-f]+)", out.stdout)
    w = re.search(r"Width: (\d+)", out.stdout)
    h = re.search(r"Height: (\d+)", out.stdout)
    viewable = "IsViewable" in out.stdout
    if not (wid and w and h and viewable):
        return None
    return wid.group(1), int(w.group(1)), int(h.group(1))


def grab(wid, w, h):
    out = subprocess.run(["import", "-silent", "-window", wid, "-depth", "8", "rgb:-"], capture_output=True)
    if out.returncode != 0 or len(out.stdout) != w * h * 3:
        return None
    return out.stdout


def differences(shot, w, h, png):
    """Native pixels whose centre in the window's picture differs from the PNG's."""
    width, height, rows = png
    pw, ph = w, h
    if w * ASPECT_H > h * ASPECT_W:
        pw = (h * ASPECT_W + ASPECT_H // 2) // ASPECT_H
    else:
        ph = (w * ASPECT_H + ASPECT_W // 2) // ASPECT_W
    left, top = (w - pw) // 2, (h - ph) // 2
    found = []
    for y in range(height):
        wy = top + (2 * y + 1) * ph // (2 * height)
        row = rows[y]
        for x in range(width):
            wx = left + (2 * x + 1) * pw // (2 * width)
            at = (wy * w + wx) * 3
            if shot[at:at + 3] != row[x * 3:x * 3 + 3]:
                found.append((x, y))
    return found


def within_two_boxes(points):
    rest = points
    for _ in range(2):
        if not rest:
            return True
        x0, y0 = rest[0]
        box = [(x, y) for x, y in rest if abs(x - x0) < BALL_BOX and abs(y - y0) < BALL_BOX]
        if not box:
            return False
        # The box around the cluster's own extent, so that its first pixel need not be a corner.
        xs, ys = [x for x, _ in box], [y for _, y in box]
        cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
        rest = [(x, y) for x, y in rest if abs(x - cx) >= BALL_BOX or abs(y - cy) >= BALL_BOX]
    return not rest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--png", required=True)
    parser.add_argument("--wait", type=float, required=True, help="seconds before giving up")
    args = parser.parse_args()
    png = read_png(args.png)
    give_up = time.monotonic() + args.wait
    last = "no window"
    while time.monotonic() < give_up:
        window = find_window(args.title)
        shot = grab(*window) if window else None
        if shot is not None:
            diff = differences(shot, window[1], window[2], png)
            if within_two_boxes(diff):
                return 0
            last = f"{len(diff)} pixels differ"
        time.sleep(0.2)
    print(f"window_picture: {args.title}: {last}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
