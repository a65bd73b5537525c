# An FTP server on 127.0.0.1 for tests and benchmarks; prints its port first.
# Usage: ftp_server.py ROOT [--no-size] [--size-plus N] [--tls CERT_PEM]
# --size-plus: SIZE tells N bytes more than the file has (a transfer that ends short).
# Users: "user" / "secret" (read and write), anonymous (read only).
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root = sys.argv[1]
args = sys.argv[2:]
handler = FTPHandler
if "--tls" in args:
    from pyftpdlib.handlers import TLS_FTPHandler
    handler = TLS_FTPHandler
    handler.certfile = args[args.index("--tls") + 1]
if "--no-size" in args:
    class NoSize(handler):
        proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k != "SIZE"}
    handler = NoSize

if "--size-plus" in args:
    extra = int(args[args.index("--size-plus") + 1])

    class LyingSize(handler):
        def ftp_SIZE(self, path):
            try:
                size = self.run_as_current_user(self.fs.getsize, path)
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            self.respond("213 %s" % (size + extra))
    handler = LyingSize

authorizer = DummyAuthorizer()
authorizer.add_user("user", "secret", root, perm="elradfmwMT")
authorizer.add_anonymous(root)
handler.authorizer = authorizer
handler.banner = "test server"
# Big reads keep the server from being the slow side in benchmarks.
handler.dtp_handler.ac_out_buffer_size = 1 << 20
handler.dtp_handler.ac_in_buffer_size = 1 << 20

logging.basicConfig(level=logging.ERROR)
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
