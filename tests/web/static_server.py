#!/usr/bin/python3
"""A static file server on 127.0.0.1 for the browser tests and benchmarks:
    static_server.py DIR [--port N] [--log FILE]
Prints its address, "http://127.0.0.1:PORT/", once it listens, and serves
DIR until it is ended. With --log, the path of every request goes to FILE,
one a line, as it is answered (the benchmarks weigh a first load by it).
The hosts that the tests meet:
    --plain          no Cache-Control, as most static hosts send
    --header "N: V"  a header more on every answer (repeatable)
    --status N       every address answered with N and a short text (503: down)
    --portal         every address answered 200 with a sign-in page's HTML"""

import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json"})
    log = None
    plain = False
    extra_headers = []
    status = None
    portal = False

    def end_headers(self):
        # A browser revalidates every file, as after a rebuild on a host
        # that says nothing of caching: what it then runs is what is served.
        if not self.plain:
            self.send_header("Cache-Control", "no-cache")
        for name, value in (h.split(":", 1) for h in self.extra_headers):
            self.send_header(name, value.strip())
        super().end_headers()

    def do_GET(self):
        if self.status is None and not self.portal:
            return super().do_GET()
        self.log_message("%s", self.path)
        body = (b"<!DOCTYPE html><title>Sign in</title><p>Sign in to use this network."
                if self.portal else b"Service unavailable")
        self.send_response(200 if self.portal else self.status)
        self.send_header("Content-Type", "text/html" if self.portal else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        if self.log:
            self.log.write(self.path + "\n")
            self.log.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log")
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--header", action="append", default=[])
    parser.add_argument("--status", type=int)
    parser.add_argument("--portal", action="store_true")
    args = parser.parse_args()
    if args.log:
        Handler.log = open(args.log, "a")
    Handler.plain, Handler.extra_headers = args.plain, args.header
    Handler.status, Handler.portal = args.status, args.portal
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", args.port), functools.partial(Handler, directory=args.dir))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
