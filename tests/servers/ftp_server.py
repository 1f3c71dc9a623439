#!/usr/bin/python3
"""A loopback FTP server for the tests: one user with a home folder, passive mode.

The chosen port is written to --port-file once the server listens. Every command the server
receives is appended to --command-log (the argument of PASS is never written). While the file
--corrupt-flag exists, every stored file has one byte flipped once it is received; while
--stall-flag exists, the server stops answering after a file is received.
"""
import argparse
import os
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--command-log", required=True)
    parser.add_argument("--corrupt-flag", default="")
    parser.add_argument("--stall-flag", default="")
    args = parser.parse_args()

    with open(args.password_file, encoding="utf-8") as f:
        password = f.read().rstrip("\r\n")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.home, perm="elradfmwMT")

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            with open(args.command_log, "a", encoding="utf-8") as log:
                shown = "********" if cmd == "PASS" else arg
                log.write(f"{cmd} {shown}\n" if shown else f"{cmd}\n")
            super().pre_process_command(line, cmd, arg)

        def on_file_received(self, file):
            if args.corrupt_flag and os.path.exists(args.corrupt_flag):
                with open(file, "r+b") as f:
                    f.seek(os.path.getsize(file) // 2)
                    byte = f.read(1)
                    f.seek(-1, os.SEEK_CUR)
                    f.write(bytes([byte[0] ^ 0x01]))
            while args.stall_flag and os.path.exists(args.stall_flag):
                time.sleep(0.05)

    Handler.authorizer = authorizer
    Handler.banner = "test server ready"
    Handler.auth_failed_timeout = 0.1
    Handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    temporary = args.port_file + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(str(port))
    os.replace(temporary, args.port_file)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
