#!/usr/bin/env python3
"""Serves the static site on 127.0.0.1 as ./play web does: python3 serve.py SITE_DIR PORT.

A file with a precompressed copy beside it (FILE.br, FILE.gz) is sent as that copy, with its
Content-Encoding, to a browser that accepts the encoding; a copy older than its file (a hole
file a site owner changed) is not used. Port 0 takes a free port; the first line printed is
the address served.
"""
import http.server
import os
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
}


def accepted(header):
    """The encodings the request's Accept-Encoding allows (a q of 0 refuses one)."""
    names = set()
    for part in header.split(","):
        name, _, params = part.strip().partition(";")
        q = params.strip()
        if q.startswith("q="):
            try:
                if float(q[2:]) == 0:
                    continue
            except ValueError:
                continue
        names.add(name.strip().lower())
    return names


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1]) or super().guess_type(path)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            allowed = accepted(self.headers.get("Accept-Encoding", ""))
            for encoding, suffix in ENCODINGS:
                copy = path + suffix
                if encoding in allowed and os.path.isfile(copy) and \
                        os.path.getmtime(copy) >= os.path.getmtime(path):
                    return self.send_copy(path, copy, encoding)
        return super().send_head()

    def send_copy(self, path, copy, encoding):
        f = open(copy, "rb")
        try:
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(path)))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: serve.py SITE_DIR PORT")
    site, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *args, **kwargs: Handler(*args, directory=site, **kwargs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    print(f"Serving the games at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
