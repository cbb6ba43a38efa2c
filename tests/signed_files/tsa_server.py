#!/usr/bin/env python3
"""A throw-away timestamp service on 127.0.0.1, for tests that sign with a timestamp.

Usage: tsa_server.py --folder DIR --port-file FILE [--seconds N]

Listens on an ephemeral port of 127.0.0.1 and writes that port number to FILE once it
accepts requests (write-then-rename, so a reader never sees half a number). Answers both
kinds of request a signing tool sends, signed with a TSA certificate and key kept in DIR
(made there on the first run when missing: tsa.pem, tsa.key, tsa.cnf):
  - RFC 3161 (SignTool /tr, osslsigncode -ts): a POST of application/timestamp-query,
    answered by `openssl ts -reply`;
  - Authenticode (SignTool /t, osslsigncode -t): a POST of the Base64 request that carries
    the signature's encrypted digest, answered with a Base64 PKCS #7 message that signs
    that digest, with the signing time among its attributes (`openssl smime -sign`).
Ends by itself after N seconds (default 300), or when sent SIGTERM: a test that forgets to
stop it never leaves it running for long.

The timestamps use the machine's clock; the certificate is self-signed and trusted by
nobody, so a signature timestamped here verifies only where root trust is not checked.
"""

import argparse
import base64
import binascii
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


def element(data, at):
    """The DER element at `at`: its tag, where its value starts and where it ends."""
    tag, length = data[at], data[at + 1]
    at += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[at:at + count], "big")
        at += count
    if at + length > len(data):
        raise ValueError("element longer than the request")
    return tag, at, at + length


def encrypted_digest(request):
    """The signature bytes an Authenticode timestamp request asks to have countersigned:
    SEQUENCE { type OID, SEQUENCE { data OID, [0] { OCTET STRING } } }."""
    tag, at, _ = element(request, 0)
    if tag != 0x30:
        raise ValueError("not a request")
    _, _, at = element(request, at)  # the countersignature type
    tag, at, _ = element(request, at)  # the content
    if tag != 0x30:
        raise ValueError("no content")
    _, _, at = element(request, at)  # its type, data
    tag, at, _ = element(request, at)
    if tag != 0xA0:
        raise ValueError("no content value")
    tag, start, end = element(request, at)
    if tag != 0x04:
        raise ValueError("content is not an octet string")
    return request[start:end]


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    folder = "."
    # openssl ts keeps its serial number in a file: one reply at a time.
    lock = threading.Lock()

    def do_POST(self):  # noqa: N802 (the name http.server calls)
        length = int(self.headers.get("Content-Length", "0"))
        query = self.rfile.read(length) if 0 < length <= 65536 else b""
        rfc3161 = self.headers.get("Content-Type", "") == "application/timestamp-query"
        reply = None
        if query:
            reply = self.sign(query) if rfc3161 else self.countersign(query)
        if reply is None:
            self.send_error(400, "not a timestamp query")
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply" if rfc3161 else "application/octet-stream")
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

    def countersign(self, query):
        try:
            digest = encrypted_digest(base64.b64decode(query, validate=False))
        except (binascii.Error, ValueError, IndexError):
            return None
        with self.lock, tempfile.TemporaryDirectory() as work:
            content = os.path.join(work, "digest.bin")
            with open(content, "wb") as out:
                out.write(digest)
            done = subprocess.run(
                ["openssl", "smime", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256",
                 "-in", content, "-signer", os.path.join(self.folder, "tsa.pem"),
                 "-inkey", os.path.join(self.folder, "tsa.key"), "-outform", "DER"],
                capture_output=True, timeout=30)
            if done.returncode != 0:
                sys.stderr.write(done.stderr.decode(errors="replace"))
                return None
            return base64.b64encode(done.stdout)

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
