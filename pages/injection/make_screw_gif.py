#!/usr/bin/env python3
"""Draws screwmovie.gif, the looping screw of the injection pages (served as ":/SCREW M.gif"):
267 x 38 pixels, seven frames 10 ms apart; the flights move one seventh of a pitch per frame,
so the screw seems to turn. Run it again after changing the drawing: python3 make_screw_gif.py"""
import math
import os
import struct

W, H, FRAMES, PITCH, DELAY_CS = 267, 38, 7, 28, 1
TIP = 22            # length of the cone at the left
CY = 19             # axis


def steel(level, tint):
    """A metallic shade; level 0 dark .. 1 bright."""
    base = 70 + int(175 * level)
    r, g, b = base, base, min(255, base + tint)
    return (min(255, r), min(255, g), min(255, b))


# Palette: 0 transparent, 1..63 shaft shades, 64..127 flight shades, 128 outline.
PALETTE = [(255, 255, 255)]
PALETTE += [steel(i / 62.0 * 0.7, 12) for i in range(63)]
PALETTE += [steel(0.25 + i / 63.0 * 0.75, 25) for i in range(64)]
PALETTE += [(40, 45, 55)]
PALETTE += [(0, 0, 0)] * (256 - len(PALETTE))


def shade(y, half):
    # Light from above: brightest a third of the way down the body.
    t = (y - (CY - half)) / float(2 * half)
    return max(0.0, min(1.0, 1.0 - abs(t - 0.33) * 1.6))


def frame(k):
    px = [[0] * W for _ in range(H)]
    shift = k * PITCH / float(FRAMES)
    for x in range(W):
        if x < TIP:
            half = 2 + (x / float(TIP)) * 14          # the cone
        else:
            half = 16
        for y in range(H):
            dy = y - CY
            if abs(dy) > half:
                continue
            core = 7 if x >= TIP else min(7, half)
            inside_shaft = abs(dy) <= core
            # The flight crosses the screw on a slant (a helix seen from the side).
            u = (x - shift + dy * 0.45) % PITCH
            in_flight = x >= TIP - 4 and u < 7
            if in_flight:
                level = shade(y, half) * (0.6 + 0.4 * (1 - u / 7.0))
                px[y][x] = 64 + int(level * 63)
            elif inside_shaft:
                px[y][x] = 1 + int(shade(y, core) * 62)
            if abs(abs(dy) - half) < 0.8 and px[y][x]:
                px[y][x] = 128
    return px


def lzw(indices, min_size=8):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt, size = end + 1, min_size + 1
    out, bits, nbits = bytearray(), 0, 0

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    put(clear)
    w = b''
    for c in indices:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        put(table[w])
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            put(clear)
            table = {bytes([i]): i for i in range(clear)}
            nxt, size = end + 1, min_size + 1
        w = bytes([c])
    if w:
        put(table[w])
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def main():
    data = bytearray(b'GIF89a')
    data += struct.pack('<HHBBB', W, H, 0xF7, 0, 0)
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'   # loop for ever
    for k in range(FRAMES):
        data += b'\x21\xF9\x04' + struct.pack('<BHB', 0x09, DELAY_CS, 0) + b'\x00'   # restore, transparent 0
        data += b'\x2C' + struct.pack('<HHHHB', 0, 0, W, H, 0)
        data += b'\x08'
        flat = [v for row in frame(k) for v in row]
        packed = lzw(flat)
        for i in range(0, len(packed), 255):
            chunk = packed[i:i + 255]
            data += bytes([len(chunk)]) + chunk
        data += b'\x00'
    data += b'\x3B'
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'screwmovie.gif')
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
