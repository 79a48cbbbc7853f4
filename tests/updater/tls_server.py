#!/usr/bin/env python3
"""A throw-away HTTPS server on 127.0.0.1 for the updater's TLS test, started by the test itself.

    tls_server.py FOLDER

Makes a self-signed certificate for 127.0.0.1 in FOLDER (openssl), listens on a free port and
writes it to FOLDER/port. A POST is answered with the update check's JSON, a GET with a small
file: the contents of FOLDER/answer and FOLDER/file when they exist at the time of the request,
built-in ones otherwise. Each accepted connection adds a line to FOLDER/connections (before its
TLS handshake); the request line and headers of each request read are appended to
FOLDER/requests. Ends when FOLDER/stop appears or FOLDER goes, or after three minutes (a test's
own time limit) whatever happens. Its standard streams are let go at once, so it never holds
those of the test runner open.
"""
import os
import socket
import ssl
import subprocess
import sys
import time

CHECK_ANSWER = b'{"version_code":43,"version":"2.2.0","files":[{"url":"https://127.0.0.1/x","md5":"m","size":5}]}'
FILE_BODY = b"hello over tls\n" * 1000


def make_certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk or len(data) > 65536:
            return None, b""
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(body) < length:
        chunk = conn.recv(4096)
        if not chunk:
            break
        body += chunk
    return head, body


def body_from(folder, name, default):
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    except OSError:
        return default


def answer(conn, folder):
    head, _ = read_request(conn)
    if head is None:
        return
    with open(os.path.join(folder, "requests"), "ab") as log:
        log.write(head + b"\r\n\r\n")
    if head.startswith(b"POST "):
        body = body_from(folder, "answer", CHECK_ANSWER)
    else:
        body = body_from(folder, "file", FILE_BODY)
    conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n"
                 b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


def main():
    folder = sys.argv[1]
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    cert, key = make_certificate(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    listener.settimeout(0.1)
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    deadline = time.monotonic() + 180
    while (time.monotonic() < deadline and os.path.isdir(folder) and
           not os.path.exists(os.path.join(folder, "stop"))):
        try:
            raw, _ = listener.accept()
        except socket.timeout:
            continue
        with open(os.path.join(folder, "connections"), "a") as log:
            log.write("accepted\n")
        raw.settimeout(60)  # a client on a busy machine may be slow in its handshake
        try:
            with context.wrap_socket(raw, server_side=True) as conn:
                answer(conn, folder)
        except (ssl.SSLError, OSError):
            pass  # a client that refused the certificate, or went away
        finally:
            raw.close()


if __name__ == "__main__":
    main()
