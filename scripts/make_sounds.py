#!/usr/bin/env python3
"""Writes the three alert sounds compiled into KVRsoft (src/app/sounds/).

They are our own: short synthesised clips, 16 kHz mono 16-bit PCM.
Run again only to change them; the results are committed."""
import math
import os
import struct
import wave

RATE = 16000
HERE = os.path.join(os.path.dirname(__file__), "..", "src", "app", "sounds")


def write(name, samples):
    with wave.open(os.path.join(HERE, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 28000)) for s in samples))


def alarm():
    # A two-tone siren sweep, three cycles.
    out, phase = [], 0.0
    for i in range(int(RATE * 1.2)):
        t = i / RATE
        f = 700 + 500 * (0.5 - 0.5 * math.cos(2 * math.pi * t / 0.4))
        phase += 2 * math.pi * f / RATE
        out.append(0.7 * math.copysign(min(1, abs(math.sin(phase)) * 3), math.sin(phase)) * 0.5)
    return fade(out)


def gong():
    out = []
    for i in range(int(RATE * 1.5)):
        t = i / RATE
        env = math.exp(-2.5 * t)
        s = math.sin(2 * math.pi * 220 * t) + 0.6 * math.sin(2 * math.pi * 331 * t) + 0.3 * math.sin(
            2 * math.pi * 553 * t)
        out.append(0.45 * env * s)
    return fade(out)


def ring():
    # Two bursts of a trilling bell.
    out = []
    for i in range(int(RATE * 1.2)):
        t = i / RATE
        on = (t % 0.6) < 0.4
        trill = 0.5 + 0.5 * math.sin(2 * math.pi * 20 * t)
        s = math.sin(2 * math.pi * 1000 * t) + 0.5 * math.sin(2 * math.pi * 1500 * t)
        out.append(0.4 * s * trill if on else 0.0)
    return fade(out)


def fade(samples, n=160):
    for i in range(min(n, len(samples))):
        samples[i] *= i / n
        samples[-1 - i] *= i / n
    return samples


if __name__ == "__main__":
    write("ALARM_WAV", alarm())
    write("GONG", gong())
    write("RING", ring())
