# An FTP server on 127.0.0.1 for tests and benchmarks; prints its port first.
# Usage: ftp_server.py ROOT [--no-size] [--size-plus N] [--tls CERT_PEM] [--size-answer TEXT]
#        [--drop-after N] [--stall-after N] [--stall-list] [--list-names FILE] [--mark PATH]
# --size-plus: SIZE tells N bytes more than the file has (a transfer that ends short).
# --size-answer: SIZE answers "213 TEXT" for every file.
# --drop-after: RETR sends N bytes, closes the data connection and reports success.
# --stall-after: RETR sends N bytes, then nothing more while keeping the connection.
# --stall-list: listings send nothing while keeping the connection.
# --list-names: LIST gives the names of FILE (one a line) as files of 12 bytes.
# --mark: a file made when a transfer stalls.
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


def option(name):
    return args[args.index(name) + 1] if name in args else None


size_answer = option("--size-answer")
drop_after = option("--drop-after")
stall_after = option("--stall-after")
stall_list = "--stall-list" in args
list_names = option("--list-names")
mark = option("--mark")
if size_answer is not None or drop_after or stall_after or stall_list or list_names:
    class Stalling(handler.dtp_handler):
        def close_when_done(self):
            if (stall_after and self.cmd == "RETR") or (stall_list and self.cmd != "RETR"):
                if mark:
                    open(mark, "w").close()
                return
            super().close_when_done()

    class Hostile(handler):
        dtp_handler = Stalling

        def ftp_SIZE(self, path):
            if size_answer is None:
                return super().ftp_SIZE(path)
            self.respond("213 %s" % size_answer)

        def ftp_LIST(self, path):
            if not list_names:
                return super().ftp_LIST(path)
            with open(list_names, encoding="utf-8") as f:
                names = [n for n in f.read().split("\n") if n]
            lines = "".join("-rw-r--r--   1 owner group   12 Jan 01 00:00 %s\r\n" % n
                            for n in names)
            self.push_dtp_data(lines.encode("utf-8"), cmd="LIST")

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            limit = drop_after or stall_after
            if cmd == "RETR" and limit and file is not None:
                data, isproducer = file.read(int(limit)), False
            elif cmd != "RETR" and stall_list:
                data, isproducer = b"", False
            super().push_dtp_data(data, isproducer, file, cmd)
    handler = Hostile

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
