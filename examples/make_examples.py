#!/usr/bin/env python3
"""Writes the example element images of examples/ from the saved image's field
table (big-endian fields; an image of version N ends after the last field
that version holds). Run from examples/. The job (demo.vxjob) is written by
the workbench's window from these images and kept as it wrote it."""
import struct

FIELDS = {  # name: (offset, width, count)
    "version": (0, 2, 1), "length": (2, 2, 1), "output_flags": (4, 4, 1),
    "laser_value": (8, 1, 2), "analog8_value": (10, 1, 2), "analog10_value": (12, 2, 6),
    "analog12_value": (24, 2, 3), "digital8_value": (30, 1, 2), "digital8_mask": (32, 1, 2),
    "digital16_value": (34, 2, 2), "digital16_mask": (38, 2, 2), "pulse_flags": (44, 4, 1),
    "pulse_duration_us": (48, 4, 1), "digital32_value": (52, 4, 1), "digital32_mask": (56, 4, 1),
    "controller_index": (60, 1, 1), "analog16_value": (62, 2, 3), "serial_text1": (68, 1, 200),
    "laser_bits_mask": (269, 1, 2), "serial_text2": (271, 1, 200),
}
LENGTH = {1: 52, 5: 271, 7: 472}  # bytes an image of that version holds
OUT = {"OUT_LASER1_VALUE": 1 << 0, "OUT_ANALOG8_1": 1 << 2, "OUT_DIGITAL8_1": 1 << 13,
       "OUT_DIGITAL16_1": 1 << 15, "OUT_SERIAL1": 1 << 22}


def image(version, **values):
    data = bytearray(472)
    values = {"version": version, "length": LENGTH[version], "pulse_duration_us": 500000, **values}
    for name, value in values.items():
        offset, width, count = FIELDS[name]
        if isinstance(value, bytes):
            data[offset:offset + len(value)] = value
            continue
        for i, v in enumerate(value if isinstance(value, (list, tuple)) else [value]):
            data[offset + i * width:offset + (i + 1) * width] = v.to_bytes(width, "big")
    return bytes(data[:LENGTH[version]])


def flags(*names):
    return sum(OUT[n] for n in names)


examples = {
    # Version 1: the laser at 200 and bit 4 of the first 8-bit digital output set.
    "laser-on-v1.vxel": image(1, output_flags=flags("OUT_LASER1_VALUE", "OUT_DIGITAL8_1"),
                              laser_value=[200, 0], digital8_value=[0x10, 0], digital8_mask=[0x10, 0]),
    # Version 5: a serial command line on controller 0, with a 250 ms pulse.
    "serial-move-v5.vxel": image(5, output_flags=flags("OUT_SERIAL1", "OUT_ANALOG8_1"),
                                 analog8_value=[128, 0], pulse_flags=1, pulse_duration_us=250000,
                                 serial_text1=b"MOVE X=120 Y=45[CR][LF]"),
    # Version 7: the 16-bit digital output's low byte cleared, the high byte left alone.
    "digital16-low-v7.vxel": image(7, output_flags=flags("OUT_DIGITAL16_1"),
                                   digital16_value=[0x0000, 0], digital16_mask=[0x00FF, 0],
                                   serial_text1=b"[CR][LF]", serial_text2=b"[CR][LF]"),
}
for name, data in examples.items():
    with open(name, "wb") as f:
        f.write(data)
