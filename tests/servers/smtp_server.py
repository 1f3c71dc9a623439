#!/usr/bin/python3
"""A loopback SMTP server for the tests, on aiosmtpd.

With --cert and --key it offers STARTTLS and requires it before anything else; without them
it offers no TLS at all. AUTH is required, checked against --user and the password in
--password-file. Every command the server receives is appended to --command-log by its name
only (never its argument), each connection as CONNECT. Each message accepted is spooled into
--spool as <n>.eml (the data as received) and <n>.json (envelope sender, recipients, subject
and body decoded).
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--command-log", required=True)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    args = parser.parse_args()

    with open(args.password_file, encoding="utf-8") as f:
        password = f.read().rstrip("\r\n")

    def note(text):
        with open(args.command_log, "a", encoding="utf-8") as log:
            log.write(text + "\n")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (getattr(auth_data, "login", b"") == args.user.encode()
              and getattr(auth_data, "password", b"") == password.encode())
        note("AUTH-OK" if ok else "AUTH-REFUSED")
        return AuthResult(success=ok, handled=False)

    class Spooler:
        count = 0

        async def handle_DATA(self, server, session, envelope):
            Spooler.count += 1
            base = os.path.join(args.spool, str(Spooler.count))
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            body = message.get_body(preferencelist=("plain",))
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "subject": str(message["subject"]),
                "header_names": [name for name, _ in message.items()],
                "body": body.get_content() if body is not None else "",
                "attachments": [part.get_filename() for part in message.iter_attachments()],
            }
            with open(base + ".json.tmp", "w", encoding="utf-8") as f:
                json.dump(record, f)
            os.replace(base + ".json.tmp", base + ".json")
            return "250 Message accepted"

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    class LoggingSMTP(SMTP):
        def connection_made(self, transport):
            if self._original_transport is None:  # not the switch to TLS of a connection
                note("CONNECT")
            super().connection_made(transport)

    # Record each command by its name, as the server reads it.
    for verb in ("EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET", "NOOP"):
        original = getattr(SMTP, "smtp_" + verb)

        def make(original, verb):
            async def handler(self, arg):
                note(verb)
                return await original(self, arg)
            return handler

        setattr(LoggingSMTP, "smtp_" + verb, make(original, verb))

    def factory():
        return LoggingSMTP(
            Spooler(),
            hostname="localhost",
            tls_context=context,
            require_starttls=context is not None,
            auth_required=True,
            auth_require_tls=context is not None,
            authenticator=authenticator,
        )

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    temporary = args.port_file + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(str(port))
    os.replace(temporary, args.port_file)
    loop.run_forever()


if __name__ == "__main__":
    main()
