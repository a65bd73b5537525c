# An FTP server on 127.0.0.1 for tests and benchmarks; prints its port first.
# Usage: ftp_server.py ROOT [--no-size] [--tls CERT_PEM]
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
