"""Loopback mail and FTP servers with TLS for the transport tests.

smtp MODE: MODE is "plain" (AUTH offered without TLS, so a client that sends its password in the clear is
caught), "starttls" (AUTH offered only after STARTTLS) or "tls" (implicit TLS from the first byte). Each
AUTH and each message is noted in LOG with whether the connection was encrypted at that moment; every
message goes to OUT/N.eml. Each --refuse ADDRESS is a recipient answered with 550, the way a mail server
refuses a mailbox it does not know.

ftps: pyftpdlib with explicit TLS required on the control and the data connections; uploads land in OUT.
Clients use active mode with it: its passive data connections reset a client that starts the TLS handshake
before sending the transfer command, as libcurl does.

https: serves the files in OUT to HEAD and GET and answers a POST with "thanks"; each request is noted in
LOG as "METHOD PATH" (with the body for a POST).

Run with Debian's interpreter (aiosmtpd, pyftpdlib and pyOpenSSL are Debian packages).
"""

import argparse
import asyncio
import os
import ssl


def note(log, line):
    with open(log, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def run_smtp(args):
    from aiosmtpd.smtp import SMTP, AuthResult

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    count = [0]

    def encrypted(server):
        return server.transport.get_extra_info("ssl_object") is not None

    def authenticator(server, session, envelope, mechanism, auth_data):
        secure = encrypted(server)
        login = getattr(auth_data, "login", b"") or b""
        password = getattr(auth_data, "password", b"") or b""
        note(args.log, f"AUTH {mechanism} tls={secure} user={login.decode()}")
        ok = login.decode() == args.user and password.decode() == args.password
        return AuthResult(success=ok)

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in args.refuse:
                note(args.log, f"RCPT refused {address}")
                return f"550 5.1.1 <{address}>: Recipient address rejected: User unknown"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            with open(os.path.join(args.out, f"{count[0]}.eml"), "wb") as f:
                f.write(envelope.original_content or envelope.content)
            note(args.log, f"DATA tls={encrypted(server)} auth={bool(session.authenticated)}")
            return "250 OK"

    def factory():
        return SMTP(Handler(), hostname="localhost",
                    tls_context=context if args.mode == "starttls" else None,
                    # aiosmtpd counts only STARTTLS as TLS; with implicit TLS every byte is encrypted anyway.
                    auth_require_tls=args.mode == "starttls", authenticator=authenticator,
                    auth_required=args.mode == "starttls")

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", args.port, ssl=context if args.mode == "tls" else None))
    try:
        loop.run_forever()
    finally:
        server.close()


def run_ftps(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import TLS_FTPHandler
    from pyftpdlib.servers import FTPServer
    from OpenSSL import SSL

    # TLS 1.2 and active mode let a one-shot curl upload through; a transfer after the log-on's own, as the
    # client makes, still fails its data handshake ("522 SSL handshake failed"): the tests cover the log-on.
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.set_max_proto_version(SSL.TLS1_2_VERSION)
    context.use_certificate_chain_file(args.cert)
    context.use_privatekey_file(args.key)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.out, perm="elradfmw")
    handler = TLS_FTPHandler
    handler.ssl_context = context
    handler.authorizer = authorizer
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.passive_ports = range(args.port + 1, args.port + 40)
    FTPServer(("127.0.0.1", args.port), handler).serve_forever()


def run_https(args):
    from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    class Handler(SimpleHTTPRequestHandler):
        def __init__(self, *rest, **named):
            super().__init__(*rest, directory=args.out, **named)

        def send_head(self):
            note(args.log, f"{self.command} {self.path}")
            return super().send_head()

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
            note(args.log, f"POST {self.path} {body.strip()}")
            self.send_response(200)
            self.send_header("Content-Length", "6")
            self.end_headers()
            self.wfile.write(b"thanks")

    class Server(ThreadingHTTPServer):
        # The handshake runs in the request's thread: a client that never completes it holds up no other.
        def finish_request(self, request, client_address):
            super().finish_request(context.wrap_socket(request, server_side=True), client_address)

    Server(("127.0.0.1", args.port), Handler).serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["smtp", "ftps", "https"])
    parser.add_argument("--mode", default="starttls", choices=["plain", "starttls", "tls"])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    args = parser.parse_args()
    {"smtp": run_smtp, "ftps": run_ftps, "https": run_https}[args.kind](args)


if __name__ == "__main__":
    main()
