#!/usr/bin/env python3
"""Writes the seed corpora that are not plain files of their own: inputs for the
sequence and panel harnesses (which decode bytes into calls), jobs and hex
images built from the saved images in corpus/image_load. Run from fuzz/."""
import os
import random
import struct

random.seed(11)
images = {n: open(f"corpus/image_load/{n}", "rb").read() for n in sorted(os.listdir("corpus/image_load"))}


def write(folder, name, data):
    os.makedirs(f"corpus/{folder}", exist_ok=True)
    with open(f"corpus/{folder}/{name}", "wb") as f:
        f.write(data)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def controller(index, caps, occupied=(), flags=1):
    block = bytearray(2548)
    block[4] = flags
    block[13] = index
    block[16:20] = u32(caps)
    for i, (out, bits) in enumerate(occupied):
        block[24 + 4 * i:28 + 4 * i] = u32(out)
        block[72 + 4 * i:76 + 4 * i] = u32(bits)
    return bytes(block)


# ---- sequence: [pick] op args ... (see sequence_fuzz.cpp)
def create(ctx=7, fail=False):
    return bytes([0]) + u32(ctx) + bytes([0 if fail else 0xFF])


def on(op, *args):  # an op on element 0
    return bytes([0, op]) + b"".join(args)


def load(image):
    return on(2, u16(len(image)), image)


life = (create() + load(images["version5"]) + on(4) + on(5, b"\xff") + load(images["version7"]) + on(4)
        + on(6) + on(5, b"\xff") + on(3, u16(472)) + on(7) + on(10, u32(4), b"\x01") + on(12, b"\x01")
        + on(13) + on(8, controller(3, 0x05F7FFFF, [(1 << 13, 3)]), b"\x01") + on(9) + on(1))
write("sequence", "life", life)
write("sequence", "failures", create(fail=True) + on(0, b"\x01", b"\x00") + on(0, b"\x01", b"\xff")
      + on(5, b"\x00") + on(5, b"\xff") + on(5, b"\xff") + on(6) + on(1))
versions = create()
for name in ("version1", "version2", "version3", "version4", "version6", "version9", "version_negative", "short60"):
    versions += load(images[name]) + on(4) + on(5, b"\xff") + on(7)
versions += on(3, u16(100)) + on(4) + on(11, u32(0), b"\x01")
write("sequence", "versions", versions)
many = b"".join(create(ctx=i) for i in range(8)) + bytes([3, 5, 0xff, 5, 2]) + u16(61) + images["version3"][:61]
write("sequence", "many_elements", many + bytes([7, 4, 3, 1]))


# ---- panel: controllers, elements, then steps (see panel_fuzz.cpp)
def panel_header(kinds, loads=(), rebuild=False):
    out = bytearray([0 if rebuild else 0xFF])  # the gate: below 8 allows one rebuild
    for k in kinds:
        out += bytes([k])
        if k >= 2:  # random capabilities with two occupied entries
            out += bytes([0]) + u32(0x05F7FFFF) + bytes([2, 8, 0]) + bytes([2, 1, 4])
    out += bytes([max(len(loads), 1) - 1])
    for image in loads or [None]:
        out += bytes([3, 0])
        out += bytes([1]) + u16(len(image)) + image if image else bytes([0])
    return bytes(out)


def random_steps(n):
    return bytes(random.randrange(256) for _ in range(n))


write("panel", "full_random", panel_header([0] * 9) + random_steps(300))
write("panel", "loaded_versions", panel_header([0, 2, 1, 0, 0, 0, 0, 0, 0],
                                               [images["version5"], images["version7"], images["version9"]])
      + random_steps(300))
clicks = bytearray()
for k in range(40):  # check boxes and bit buttons in turn
    clicks += bytes([0, 0, k, 0xFF]) + bytes([0, 4, 3 * k])
write("panel", "clicks", panel_header([0] * 9, [images["version7"]]) + bytes(clicks))
host = bytes([200, 7]) + bytes([0, 1, 0, 0xFF]) + bytes([200, 0, 0, 0, 1]) + bytes([200, 8, 0])
write("panel", "host_window_and_rebuild", panel_header([0, 3] + [0] * 7, [images["version7"]], True) + host * 3)


# ---- jobs and hex images
def hexed(image):
    return " ".join(image[i:i + 2].hex() for i in range(0, len(image), 2))


readme_job = f"""[job]
format=vaxo-workbench-job
version=1
elements=2
[controllers/Scanner A]
index=0
outputs=OUT_LASER1_VALUE OUT_DIGITAL8_1
occupied=OUT_DIGITAL8_1:0x3
[elements/1]
name=Laser on
image={hexed(images["version7"])}
[elements/2]
name=Digital bit 4 low
image={hexed(images["version3"])}
[end]
complete=yes
"""
write("job_file", "readme_example", readme_job.encode())
write("job_file", "builtin_controllers", readme_job.replace(
    "[controllers/Scanner A]\nindex=0\noutputs=OUT_LASER1_VALUE OUT_DIGITAL8_1\noccupied=OUT_DIGITAL8_1:0x3\n",
    "").replace("elements=2", "elements=1").split("[elements/2]")[0].encode() + b"[end]\ncomplete=yes\n")
write("job_file", "cut_short", readme_job.encode()[:700])
write("job_file", "short_image", readme_job.replace(hexed(images["version7"]), hexed(images["short60"])).encode())

for name in ("version1", "version5", "version7", "short60", "short271"):
    image = images[name]
    write("hex_image", f"bytes_{name}", b"\x01" + image)
    # Text mode: each digit as the byte that the harness maps to it.
    alphabet = "0123456789abcdefABCDEF0123456789 \tgxG-"
    text = hexed(image) if name != "version5" else image.hex().upper()
    write("hex_image", f"text_{name}", b"\x00" + bytes(alphabet.index(c) for c in text))
