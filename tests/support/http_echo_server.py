"""Test HTTP server on 127.0.0.1: /echo answers with the request line and headers,
/bytes/N with N bytes, anything else with 404 and a small body. Prints its port."""
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.endswith("/echo") or "://" in self.path:
            body = (self.requestline + "\n" + str(self.headers)).encode()
            code = 200
        elif "/bytes/" in self.path:
            n = int(self.path.rsplit("/", 1)[1])
            body = bytes((i * 7) % 256 for i in range(n))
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
