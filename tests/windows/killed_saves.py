#!/usr/bin/env python3
"""replay.exe games killed around the hall of fame's save, each in a folder of its own.

Each game plays a course to its end under wine. Once it takes the board's lock (ZARIZ18.LCK
appears) it is killed with SIGKILL, which ends a wine process as TerminateProcess does: no
handler runs and no buffer of the program is written. The kills come at spread-out moments
after the lock, from at once to after the save. Then:
  - a board that was whole stays whole: it is the new board, or it reads as the old one (the
    Linux replay, started from it, writes the board it writes from the old one);
  - a damaged board is never lost: its bytes are still the board, or the board kept aside;
  - the next replay.exe game in that folder, unkilled, leaves the same board and the same
    boards kept aside as the Linux replay does from a copy of that folder.
Prints what each kill left. Exit status 0 when every kill passed, 1 at the first that did not.
"""
import argparse
import ctypes
import filecmp
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BOARD = "ZARIZ18.DAT"
LOCK = "ZARIZ18.LCK"
DAMAGED = b"ANN -3 \r\nBOB 5 \r\n\x1a"  # lines without commas: no record can be read
# After the lock: at once, then later and later, until well after the save.
KILL_AFTER_MS = (0, 1, 2, 4, 7, 11, 16, 25, 40)
# inotify(7): a name made in the folder, or moved into it.
IN_CREATE = 0x100
IN_MOVED_TO = 0x80
IN_NONBLOCK = os.O_NONBLOCK
IN_CLOEXEC = os.O_CLOEXEC
INOTIFY_EVENT = struct.Struct("iIII")  # wd, mask, cookie, length of the name after it


def winpath(path):
    # Into a file, not a pipe: the programs wine starts beside the first one keep a pipe open.
    with tempfile.TemporaryFile() as answer:
        subprocess.run(["winepath", "-w", str(path)], check=True, stdout=answer, stderr=subprocess.DEVNULL)
        answer.seek(0)
        return answer.read().decode().strip()


class Games:
    def __init__(self, args):
        self.args = args
        self.scratch = Path(args.scratch)
        self.runs = 0
        self.script_w = winpath(args.script)
        self.scratch_w = winpath(self.scratch)

    def in_scratch(self, path):
        """The Windows name of a path in the scratch folder, without asking wine each time."""
        return self.scratch_w + "".join("\\" + part for part in path.relative_to(self.scratch).parts)

    def folder(self, name, board):
        """A fresh game folder: the hole files and, if given, a board."""
        folder = self.scratch / name
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.args.holes, folder)
        if board is not None:
            (folder / BOARD).write_bytes(board)
        return folder

    def outdir(self):
        self.runs += 1
        out = self.scratch / f"out{self.runs}"
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        return out

    def linux(self, folder):
        """The Linux replay's game in `folder`: its exit status."""
        return subprocess.run([self.args.linux_replay, "minigolf", self.args.script, str(self.outdir()), "--dir",
                               str(folder)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def windows(self, folder):
        """replay.exe's game in `folder`, started and left running; what it says goes to said.txt."""
        out = self.outdir()
        with open(out.parent / "said.txt", "wb") as log:
            return subprocess.Popen(["wine", self.args.exe, "minigolf", self.script_w, self.in_scratch(out), "--dir",
                                     self.in_scratch(folder)], stdout=subprocess.DEVNULL, stderr=log)

    def linux_board(self, board):
        """The board the Linux replay leaves in a folder that starts with `board`."""
        folder = self.folder("reference", board)
        assert self.linux(folder) == 0, "the Linux replay failed"
        return (folder / BOARD).read_bytes()


def said(folder):
    return (folder.parent / "said.txt").read_text(errors="replace")


def kept_aside(folder):
    return sorted(p.name for p in folder.glob("ZARIZ18.BA?"))


def fail(message):
    print(f"killed saves: {message}", file=sys.stderr)
    sys.exit(1)


class FolderWatch:
    """The names made in a folder from now on, as the kernel reports them (inotify): a wait that
    wakes when a file appears, and sees one that is gone again by the time it looks."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, os.fsencode(folder), IN_CREATE | IN_MOVED_TO) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(error, f"inotify_add_watch {folder}")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        os.close(self.fd)

    def made(self):
        """The names made since the last call."""
        names = set()
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return names
            at = 0
            while at < len(data):
                _, _, _, length = INOTIFY_EVENT.unpack_from(data, at)
                at += INOTIFY_EVENT.size
                names.add(data[at:at + length].rstrip(b"\0").decode(errors="replace"))
                at += length


def kill_after_lock(game, folder, watch, after_ms, wait):
    """Kills the game `after_ms` after it takes the board's lock (seen by `watch`, which watched
    `folder` before the game started); whether it was still running."""
    give_up = time.monotonic() + wait
    ended = os.pidfd_open(game.pid)  # readable once the game has ended
    try:
        while LOCK not in watch.made():
            if game.poll() is not None:
                fail(f"replay.exe ended (status {game.returncode}) before it took the board's lock: {said(folder)}")
            left = give_up - time.monotonic()
            if left <= 0:
                game.kill()
                fail(f"replay.exe took no lock on the board within {wait} s")
            select.select([watch.fd, ended], [], [], left)
    finally:
        os.close(ended)
    time.sleep(after_ms / 1000)  # the scenario: where in the update the kill lands
    running = game.poll() is None
    if running:
        os.kill(game.pid, signal.SIGKILL)
    game.wait()
    return running


def same_boards(a, b):
    names = [BOARD] + kept_aside(a)
    return kept_aside(a) == kept_aside(b) and all(filecmp.cmp(a / n, b / n, shallow=False) for n in names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="replay.exe")
    parser.add_argument("--linux-replay", required=True)
    parser.add_argument("--script", required=True, help="a minigolf script that ends with the hall of fame")
    parser.add_argument("--holes", required=True, help="a folder holding the hole files alone")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--wait", type=float, required=True, help="seconds a game may take to reach its save")
    args = parser.parse_args()
    games = Games(args)

    old = games.linux_board(None)
    new = games.linux_board(old)
    seen = {}
    for start, what in ((old, "a board"), (DAMAGED, "a damaged board")):
        for after_ms in KILL_AFTER_MS:
            folder = games.folder("killed", start)
            with FolderWatch(folder) as watch:
                killed = kill_after_lock(games.windows(folder), folder, watch, after_ms, args.wait)
            at = f"{what}, killed {after_ms} ms after the lock"
            board = (folder / BOARD).read_bytes() if (folder / BOARD).exists() else None
            if start is old:
                if board is None:
                    fail(f"{at}: the board is gone")
                if board == new:
                    left = "the new board"
                elif board == old:
                    left = "the old board"
                elif games.linux_board(board) == new:
                    left = "the old board, read as before"
                else:
                    fail(f"{at}: the board is neither the old one nor the new one: {board!r}")
            else:
                if board != DAMAGED and not ((folder / "ZARIZ18.BAD").exists() and
                                             (folder / "ZARIZ18.BAD").read_bytes() == DAMAGED):
                    fail(f"{at}: the damaged board is lost (board {board!r}, kept aside {kept_aside(folder)})")
                left = "the damaged board" if board == DAMAGED else "the damaged board kept aside"
            if not killed:
                left += ", the game having ended"
            seen[left] = seen.get(left, 0) + 1

            copy = games.scratch / "copy"
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(folder, copy)
            if games.windows(folder).wait(timeout=args.wait) != 0:
                fail(f"{at}: the next replay.exe game failed: {said(folder)}")
            if games.linux(copy) != 0:
                fail(f"{at}: the next Linux replay failed")
            if not same_boards(folder, copy):
                fail(f"{at}: the next game left other boards than the Linux replay's")
    print("; ".join(f"{n} with {left}" for left, n in sorted(seen.items())))


if __name__ == "__main__":
    main()
