#!/usr/bin/env python3
"""Writes the sample game's music: a soft 220 Hz tone of two seconds, 22050 Hz mono 16-bit WAV."""
import math
import struct
import sys
import wave

RATE = 22050
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(RATE)
    frames = bytearray()
    for i in range(RATE * 2):
        frames += struct.pack("<h", int(3000 * math.sin(2 * math.pi * 220 * i / RATE)))
    out.writeframes(bytes(frames))
