"""The developer centre's home site for tests, on 127.0.0.1: GET of any path that
ends in update.php?b=N answers with the bytes of the file named first (an empty
body when it is empty, 404 when it is missing); every request line is appended
to the file named second. Prints its port."""
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RESPONSE, LOG = sys.argv[1], sys.argv[2]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(LOG, "a") as log:
            log.write(self.path + "\n")
        if "update.php?b=" in self.path and os.path.exists(RESPONSE):
            with open(RESPONSE, "rb") as f:
                body = f.read()
            code = 200
        else:
            body = b"not here"
            code = 404
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
