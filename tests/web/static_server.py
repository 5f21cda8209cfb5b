#!/usr/bin/python3
"""A static file server on 127.0.0.1 for the browser tests and benchmarks:
    static_server.py DIR [--port N] [--log FILE]
Prints its address, "http://127.0.0.1:PORT/", once it listens, and serves
DIR until it is ended. With --log, the path of every request goes to FILE,
one a line, as it is answered (the benchmarks weigh a first load by it)."""

import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json"})
    log = None

    def end_headers(self):
        # A browser revalidates every file, as after a rebuild on a host
        # that says nothing of caching: what it then runs is what is served.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.log:
            self.log.write(self.path + "\n")
            self.log.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log")
    args = parser.parse_args()
    if args.log:
        Handler.log = open(args.log, "a")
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
