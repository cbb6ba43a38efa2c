#!/usr/bin/env python3
"""A throw-away RFC 3161 timestamp service on 127.0.0.1, for tests that sign with a timestamp.

Usage: tsa_server.py --folder DIR --port-file FILE [--seconds N]

Listens on an ephemeral port of 127.0.0.1 and writes that port number to FILE once it
accepts requests (write-then-rename, so a reader never sees half a number). Each POST is a
timestamp query (application/timestamp-query); the answer comes from `openssl ts -reply`,
signed with a TSA certificate and key kept in DIR (made there on the first run when
missing: tsa.pem, tsa.key, tsa.cnf). Ends by itself after N seconds (default 300), or when
sent SIGTERM: a test that forgets to stop it never leaves it running for long.

The timestamps use the machine's clock; the certificate is self-signed and trusted by
nobody, so a signature timestamped here verifies only where root trust is not checked.
"""

import argparse
import http.server
import os
import signal
import subprocess
import sys
import tempfile
import threading

CONFIG = """\
[ tsa ]
default_tsa = tsa_config

[ tsa_config ]
serial = {folder}/serial
signer_cert = {folder}/tsa.pem
signer_key = {folder}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def make_authority(folder):
    """The TSA's certificate, key and configuration, unless an earlier run made them."""
    os.makedirs(folder, exist_ok=True)
    certificate = os.path.join(folder, "tsa.pem")
    if not os.path.exists(certificate):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
             "-keyout", os.path.join(folder, "tsa.key"), "-out", certificate + ".tmp",
             "-subj", "/CN=Vellumor Test Timestamp Authority", "-days", "36500",
             "-addext", "basicConstraints=critical,CA:FALSE",
             "-addext", "keyUsage=critical,digitalSignature",
             "-addext", "extendedKeyUsage=critical,timeStamping"],
            check=True, capture_output=True)
        os.replace(certificate + ".tmp", certificate)
    with open(os.path.join(folder, "tsa.cnf"), "w", encoding="ascii") as config:
        config.write(CONFIG.format(folder=os.path.abspath(folder)))
    serial = os.path.join(folder, "serial")
    if not os.path.exists(serial):
        with open(serial, "w", encoding="ascii") as out:
            out.write("01\n")


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    folder = "."
    # openssl ts keeps its serial number in a file: one reply at a time.
    lock = threading.Lock()

    def do_POST(self):  # noqa: N802 (the name http.server calls)
        length = int(self.headers.get("Content-Length", "0"))
        query = self.rfile.read(length) if 0 < length <= 65536 else b""
        reply = self.sign(query) if query else None
        if reply is None:
            self.send_error(400, "not a timestamp query")
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def sign(self, query):
        with self.lock, tempfile.TemporaryDirectory() as work:
            query_file = os.path.join(work, "query.tsq")
            reply_file = os.path.join(work, "reply.tsr")
            with open(query_file, "wb") as out:
                out.write(query)
            done = subprocess.run(
                ["openssl", "ts", "-reply", "-config", os.path.join(self.folder, "tsa.cnf"),
                 "-queryfile", query_file, "-out", reply_file],
                capture_output=True, timeout=30)
            if done.returncode != 0 or not os.path.exists(reply_file):
                sys.stderr.write(done.stderr.decode(errors="replace"))
                return None
            with open(reply_file, "rb") as answer:
                return answer.read()

    def log_message(self, format, *args):  # noqa: A002 (http.server's own signature)
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="where the TSA certificate and key live")
    parser.add_argument("--port-file", required=True, help="receives the port number")
    parser.add_argument("--seconds", type=float, default=300, help="ends by itself after this long")
    arguments = parser.parse_args()

    make_authority(arguments.folder)
    TimestampHandler.folder = os.path.abspath(arguments.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TimestampHandler)
    server.daemon_threads = True

    def stop(*_):
        # shutdown() waits for serve_forever() to return, so it must not run on its thread.
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    deadline = threading.Timer(arguments.seconds, stop)
    deadline.daemon = True
    deadline.start()

    with open(arguments.port_file + ".tmp", "w", encoding="ascii") as out:
        out.write(f"{server.server_address[1]}\n")
    os.replace(arguments.port_file + ".tmp", arguments.port_file)
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
