#!/usr/bin/env python3
"""Seals and opens relay envelopes independently of the C++ code, so the
format and the key label are checked from a second implementation.

  envelope_interop.py open SECRET_HEX ENVELOPE_FILE
      prints host, fingerprint, milliseconds and the JSON text, one per line
  envelope_interop.py seal SECRET_HEX HOST FINGERPRINT MILLIS JSON_FILE OUT_FILE
"""
import struct
import sys
import os

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

LABEL = b"corvane.relay.envelope.v1"
VERSION = 2


def key_for(secret_hex):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=None, info=LABEL).derive(bytes.fromhex(secret_hex))


def prefixed(fmt, data):
    return struct.pack(fmt, len(data)) + data


def seal(secret_hex, host, fingerprint, millis, json_bytes):
    plaintext = (prefixed(">H", host.encode()) + prefixed(">H", fingerprint.encode())
                 + struct.pack(">q", millis) + prefixed(">I", json_bytes))
    nonce = os.urandom(12)
    body = nonce + AESGCM(key_for(secret_hex)).encrypt(nonce, plaintext, bytes([VERSION]))
    return bytes([VERSION]) + prefixed(">I", body)


def open_envelope(secret_hex, envelope):
    assert envelope[0] == VERSION
    (length,) = struct.unpack(">I", envelope[1:5])
    body = envelope[5:5 + length]
    plaintext = AESGCM(key_for(secret_hex)).decrypt(body[:12], body[12:], bytes([VERSION]))
    offset = 0

    def take(fmt):
        nonlocal offset
        size = struct.calcsize(fmt)
        (value,) = struct.unpack(fmt, plaintext[offset:offset + size])
        offset += size
        return value

    def field(fmt):
        nonlocal offset
        n = take(fmt)
        data = plaintext[offset:offset + n]
        offset += n
        return data

    host = field(">H").decode()
    fingerprint = field(">H").decode()
    millis = take(">q")
    json_bytes = field(">I")
    return host, fingerprint, millis, json_bytes.decode()


def main(argv):
    if argv[1] == "open":
        with open(argv[3], "rb") as f:
            for line in open_envelope(argv[2], f.read()):
                print(line)
        return 0
    if argv[1] == "seal":
        with open(argv[6], "rb") as f:
            json_bytes = f.read()
        with open(argv[7], "wb") as f:
            f.write(seal(argv[2], argv[3], argv[4], int(argv[5]), json_bytes))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
