#!/usr/bin/env python3
"""Writes the textured models glimkit's tests read: a square standing in the
model's front view (x -1..1, y 0..2 at z = 0, facing +z, y up) showing a
2 x 2 checker picture of four colours, as an OBJ with its material and as a
GLB carrying the picture. Run in this folder; the files are committed.
(blanks.obj names "my checker.png": the test copies checker.png under that
name, so no file name with a blank is kept here.)"""
import json, struct, zlib

# The picture as an image viewer shows it, top row first.
ROWS = [[(255, 0, 0), (0, 255, 0)],    # red top left, green top right
        [(0, 0, 255), (255, 255, 255)]]  # blue bottom left, white bottom right


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def tga(rows):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, len(rows[0]), len(rows), 24, 0x20)
    return header + bytes(c for row in rows for px in row for c in reversed(px))


open("checker.png", "wb").write(png(ROWS))
open("checker.tga", "wb").write(tga(ROWS))

# Corners counter-clockwise seen from +z; OBJ's v = 0 is the picture's bottom.
SQUARE = "v -1 0 0\nv 1 0 0\nv 1 2 0\nv -1 2 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
for name, picture in [("checker", "checker.png"), ("blanks", "my checker.png"), ("targa", "checker.tga"),
                      ("missing", "gone.png")]:
    open(name + ".mtl", "w").write("newmtl shown\nKd 1 1 1\nmap_Kd " + picture + "\n")
    open(name + ".obj", "w").write("mtllib " + name + ".mtl\n" + SQUARE +
                                   "usemtl shown\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n")

# glTF: v = 0 is the picture's top row.
positions = [(-1, 0, 0), (1, 0, 0), (1, 2, 0), (-1, 2, 0)]
uvs = [(0, 1), (1, 1), (1, 0), (0, 0)]
indices = [0, 1, 2, 0, 2, 3]
geometry = b"".join(struct.pack("<3f", *p) for p in positions)
geometry += b"".join(struct.pack("<2f", *t) for t in uvs)
geometry += struct.pack("<6H", *indices) + b"\0\0\0\0"
picture = png(ROWS)
picture += b"\0" * (-len(picture) % 4)
binary = geometry + picture
document = {
    "asset": {"version": "2.0"},
    "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "material": 0}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
    "textures": [{"source": 0}],
    "images": [{"bufferView": 3, "mimeType": "image/png"}],
    "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-1, 0, 0], "max": [1, 2, 0]},
        {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
        {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}],
    "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 48},
        {"buffer": 0, "byteOffset": 48, "byteLength": 32},
        {"buffer": 0, "byteOffset": 80, "byteLength": 12},
        {"buffer": 0, "byteOffset": 96, "byteLength": len(png(ROWS))}],
    "buffers": [{"byteLength": len(binary)}],
}
text = json.dumps(document, separators=(",", ":")).encode()
text += b" " * (-len(text) % 4)
body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(binary), 0x004E4942) + binary
open("checker.glb", "wb").write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)
