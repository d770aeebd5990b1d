#!/usr/bin/env python3
"""Writes the seed files of fuzz_wav: tiny WAV files (a few hundred bytes each), one for each
kind of file the renderer's reader takes. Run it from anywhere; it rewrites
fuzz/corpus/fuzz_wav/ beside it. The files are checked in; rerun only to change them."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_wav")
FRAMES = 24
UNKNOWN = 0xFFFFFFFF
GUID_TAIL = bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])


def chunk(name, body, size=None):
    pad = b"\0" if len(body) % 2 else b""
    return name + struct.pack("<I", len(body) if size is None else size) + body + pad


def samples(bits, is_float, channels):
    out = bytearray()
    for i in range(FRAMES * channels):
        x = 0.8 * math.sin(i * 0.7)
        if i == 5:
            x = -1.0    # full scale, both ways
        if i == 6:
            x = 1.0
        if is_float:
            out += struct.pack("<f" if bits == 32 else "<d", x)
        elif bits == 8:
            out += struct.pack("<B", max(0, min(255, round(x * 128) + 128)))
        else:
            full = 1 << (bits - 1)
            k = max(-full, min(full - 1, round(x * full)))
            out += (k & ((1 << bits) - 1)).to_bytes(bits // 8, "little")
    return bytes(out)


def fmt(bits, is_float, channels, extensible=False):
    tag = 0xFFFE if extensible else (3 if is_float else 1)
    body = struct.pack("<HHIIHH", tag, channels, 48000, 48000 * channels * bits // 8, channels * bits // 8, bits)
    if extensible:
        body += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4)
        body += struct.pack("<I", 3 if is_float else 1) + GUID_TAIL
    return chunk(b"fmt ", body)


def riff(body, size=None):
    return b"RIFF" + struct.pack("<I", len(body) + 4 if size is None else size) + b"WAVE" + body


def plain(bits, is_float=False, channels=2, extensible=False):
    return riff(fmt(bits, is_float, channels, extensible) + chunk(b"data", samples(bits, is_float, channels)))


def rf64(bits=16, channels=2):
    audio = samples(bits, False, channels)
    ds64 = chunk(b"ds64", struct.pack("<QQQI", 0, len(audio), FRAMES, 0))
    body = b"WAVE" + ds64 + fmt(bits, False, channels) + chunk(b"data", audio, UNKNOWN)
    return b"RF64" + struct.pack("<I", UNKNOWN) + body


def streamed(data_size, riff_size):
    audio = samples(16, False, 2)
    return riff(fmt(16, False, 2) + b"data" + struct.pack("<I", data_size) + audio, riff_size)


def cut_short():
    whole = plain(24)
    return whole[: len(whole) - 3 * 2 * 7 - 1]     # seven and a bit frames missing


def list_after_data():
    return riff(fmt(16, False, 1) + chunk(b"data", samples(16, False, 1)) + chunk(b"LIST", b"INFOISFT" + b"qz01"))


SEEDS = {
    "int8": plain(8),
    "int16": plain(16),
    "int24": plain(24),
    "int32": plain(32),
    "float32": plain(32, True),
    "float64": plain(64, True),
    "extensible24": plain(24, extensible=True),
    "extensiblefloat": plain(32, True, channels=1, extensible=True),
    "rf64": rf64(),
    "streamedffff": streamed(UNKNOWN, UNKNOWN),
    "streamedzero": streamed(0, 0),
    "cutshort": cut_short(),
    "listafterdata": list_after_data(),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
