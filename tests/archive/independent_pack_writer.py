#!/usr/bin/env python3
"""Writes data packs straight from the byte format, independently of the project's writer.

Usage: independent_pack_writer.py OUT_DIR

For every pack NAME.saf it writes NAME.list (one line per file: path, stored size, unpacked size) and the
files it holds under NAME.files/ (UTF-8 names), so that a reader can be checked byte for byte. The layout
choices differ on purpose from the project's writer: folders are laid out depth first with subfolders
before files, records of one folder in reverse name order, entry data in reverse record order with a
free sector between entries, no padding at the end, empty entries at sector 0, the root of kinds 4 and 5
left without its folder mark, and equal names sharing one string of the kind-6 name table.
"""
import os
import random
import struct
import sys
import zlib

SECTOR = 2048

MASK = {
    24: bytes([0x96, 0xDB, 0x6A, 0x61, 0xB3, 0xA5, 0xFA, 0xE2, 0x48, 0xBE, 0x5B, 0x27,
               0x8F, 0xBE, 0xF3, 0x1A, 0x33, 0x53, 0xEA, 0x7B, 0x80, 0x04, 0xDE, 0x08]),
    32: bytes([0xE6, 0x80, 0xA6, 0x84, 0xF4, 0x28, 0x51, 0x0E, 0x9C, 0xA7, 0x52, 0xC5, 0xA0, 0x81, 0xFC, 0x62,
               0x9F, 0xEF, 0x9C, 0xA9, 0xEE, 0x9C, 0x6E, 0xB7, 0x51, 0x60, 0xA4, 0x58, 0xC2, 0x68, 0x07, 0xBA]),
    16: bytes([0x37, 0x9F, 0x70, 0x9E, 0x4A, 0x6C, 0xA9, 0xA3, 0xE8, 0xB8, 0x77, 0x09, 0x43, 0x68, 0xFF, 0xB6]),
}
NAME_MASK = bytes.fromhex(
    "9d33c8089bc1a4f586e567f3c3cda429483861d2731e36175aceda4f823e922511d57d6edbc0695a73ef73959c203475"
    "ab737976a5e74609405ba59af21dd55a17f62f4cc30fbd081b2bca786c1741c0a9d9387604dac2f2c6d5c63ae5327bb1"
    "97f63a56dd91b2d01a2a9ca2ace338d0b029719bf4047d73b20833489906ca030502c81ac44f4d9a0414f4e408b765ff"
    "d0931cdc4f7952f7fe9ab7ae53a24786f9498ed582f3b146af46d0f1a893d236b3a8082c578c8dcac8a72c797e043b81"
    "b42427937ae139285dc6a8024973f34b5f8b79edf9edb47d3b8c533756d921dca68a79dd9061fa9140418c01b938ecfe"
    "adb2e43c5b0c4e647a4f1f404e52baaf"
)
assert len(NAME_MASK) == 256

LAYOUT = {3: (4, 24, 12), 4: (4, 24, 12), 5: (4, 32, 20), 6: (8, 16, 0)}


def scramble_records(data, record_size):
    mask = MASK[record_size]
    return bytes(b ^ mask[i % record_size] for i, b in enumerate(data))


def scramble_names(data):
    return bytes(b ^ NAME_MASK[i & 0xFF] ^ ((i >> 8) & 0xFF) for i, b in enumerate(data))


class Folder:
    def __init__(self, name):
        self.name = name
        self.folders = {}
        self.files = {}


def build_tree(files):
    root = Folder("")
    for path, data in files.items():
        parts = path.split("/")
        node = root
        for part in parts[:-1]:
            node = node.folders.setdefault(part, Folder(part))
        node.files[parts[-1]] = data
    return root


def layout_records(root):
    """Depth first: a folder's children form one block, subfolders before files, reverse name order."""
    records = [None]  # [kind, name, data or folder, first, count]

    def place(folder, index):
        children = [("d", name, sub) for name, sub in sorted(folder.folders.items(), reverse=True)]
        children += [("f", name, data) for name, data in sorted(folder.files.items(), reverse=True)]
        first = len(records)
        records.extend([None] * len(children))
        records[index] = ["d", folder.name, folder, first, len(children)]
        for offset, (kind, name, item) in enumerate(children):
            if kind == "f":
                records[first + offset] = ["f", name, item, 0, 0]
        for offset, (kind, name, item) in enumerate(children):
            if kind == "d":
                place(item, first + offset)

    place(root, 0)
    return records


def encode_name(name):
    return name.encode("cp932")


def write_pack(path, kind, files, scramble, deflate):
    header_size, record_size, width = LAYOUT[kind]
    if kind == 3:
        records = [["f", name, data, 0, 0] for name, data in sorted(files.items())]
    else:
        records = layout_records(build_tree(files))

    names = bytearray()
    offsets = {}

    def name_offset(raw):
        if raw not in offsets:
            offsets[raw] = len(names)
            names.extend(raw + b"\0")
        return offsets[raw]

    if kind == 6:
        for record in records[1:]:
            name_offset(encode_name(record[1]))
    root_offset = name_offset(b"") if kind == 6 else 0

    directory_end = header_size + len(records) * record_size + len(names)
    sector = (directory_end + SECTOR - 1) // SECTOR + 1
    stored = {}
    for index in reversed(range(len(records))):
        record = records[index]
        if record[0] != "f":
            continue
        data = record[2]
        packed = deflate and data and not record[1].lower().endswith((".ogg", ".wav"))
        body = zlib.compress(data, 9) if packed else data
        if body:
            stored[index] = (sector, body, len(data) if packed else 0)
            sector += (len(body) + SECTOR - 1) // SECTOR + 1
        else:
            stored[index] = (0, b"", 0)

    directory = bytearray()
    for index, record in enumerate(records):
        raw = encode_name(record[1])
        folder = record[0] == "d"
        if folder:
            fields = (record[3], 0, record[4])
        else:
            fields = (stored[index][0], len(stored[index][1]), stored[index][2])
        if kind == 6:
            offset = root_offset if index == 0 else name_offset(raw)
            mark = 0x80000000 if folder and index != 0 else 0
            directory += struct.pack("<IIII", offset | mark, *fields)
        else:
            field = bytearray(raw.ljust(width, b" "))
            if folder and index != 0:
                field[0] |= 0x80
            directory += bytes(field) + struct.pack("<III", *fields)

    flags = 1 if scramble else 0
    out = bytearray(struct.pack("<BBH", flags, kind, len(records)))
    if kind == 6:
        out += struct.pack("<I", len(names))
    out += scramble_records(bytes(directory), record_size) if scramble else directory
    out += scramble_names(bytes(names)) if scramble else names
    for index in sorted(stored, key=lambda i: stored[i][0]):
        first, body, _ = stored[index]
        if not body:
            continue
        out += b"\0" * (first * SECTOR - len(out))
        out += body
    with open(path, "wb") as f:
        f.write(out)

    listing = []

    def walk(index, prefix):
        record = records[index]
        for child in range(record[3], record[3] + record[4]):
            child_record = records[child]
            if child_record[0] == "d":
                walk(child, prefix + child_record[1] + "/")
            else:
                first, body, unpacked = stored[child]
                listing.append("%s %d %d" % (prefix + child_record[1], len(body), unpacked))

    if kind == 3:
        for index, record in enumerate(records):
            listing.append("%s %d %d" % (record[1], len(stored[index][1]), stored[index][2]))
    else:
        walk(0, "")
    return listing


def write_expectation(out_dir, name, files, listing):
    with open(os.path.join(out_dir, name + ".list"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in sorted(listing)))
    for path, data in files.items():
        target = os.path.join(out_dir, name + ".files", *path.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


def contents():
    rng = random.Random(20240611)
    noise = lambda n: bytes(rng.randrange(256) for _ in range(n))
    tree = {
        "_start.txt": "スタート\r\n.LABEL START\r\n".encode("cp932"),
        "config.xml": b'<system><name first="a" last="b"/></system>\n',
        "bg/BG01.png": noise(7000),
        "bg/Chara/CH01_a.png": noise(3000),
        "bg/x背景ソ.txt": "背景の説明\n".encode("cp932"),
        "bgm/Theme01.ogg": noise(4500),
        "se/Click.WAV": b"RIFF" + noise(900),
        "empty.dat": b"",
        "deep/a/b/c/d/leaf.txt": b"leaf\n",
        "deep/a/a.txt": b"first a\n",
        "a.txt": b"root a\n",
        "big/huge.bin": bytes(range(256)) * 1200,
    }
    flat = {
        "_start.txt": tree["_start.txt"],
        "BG01.png": tree["bg/BG01.png"],
        "x背景ソ.txt": tree["bg/x背景ソ.txt"],
        "Theme01.ogg": tree["bgm/Theme01.ogg"],
        "empty.dat": b"",
        "huge.bin": tree["big/huge.bin"],
    }
    kind6 = dict(tree)
    kind6["音楽/曲のテーマ.ogg"] = noise(2500)
    kind6["a-folder-name-of-31-characters/file-name-longer-than-twenty.txt"] = b"long names\n"
    return tree, flat, kind6


def evil_packs(out_dir):
    """Packs whose names would leave an extraction folder."""
    write_pack(os.path.join(out_dir, "evil_k3_dotdot.saf"), 3, {"../evil.txt": b"evil\n"}, False, False)
    write_pack(os.path.join(out_dir, "evil_k6_dotdot_folder.saf"), 6, {"../evil.txt": b"evil\n"}, False, False)
    write_pack(os.path.join(out_dir, "evil_k4_dot_folder.saf"), 4, {"./x/../../evil.txt": b"evil\n"}, True, False)
    write_pack(os.path.join(out_dir, "evil_k3_nul.saf"), 3, {"a\x00b.txt": b"evil\n"}, False, False)
    write_pack(os.path.join(out_dir, "evil_k6_backslash.saf"), 6, {"ends\\": b"evil\n"}, False, False)


def repeated_name_packs(out_dir):
    """Names that repeat in another case, which a look-up must resolve as a scan in record order does."""
    flat = {"SAME.TXT": b"1\n", "same.txt": b"2\n", "Same.Txt": b"3\n", "other.txt": b"4\n"}
    tree = {"dir/a.txt": b"1\n", "DIR/A.TXT": b"2\n", "Dir/b.txt": b"3\n", "dir/B.txt": b"4\n", "x.txt": b"5\n",
            "X.TXT": b"6\n"}
    write_pack(os.path.join(out_dir, "repeat_k3.saf"), 3, flat, False, False)
    for kind in (4, 5, 6):
        write_pack(os.path.join(out_dir, "repeat_k%d.saf" % kind), kind, tree, kind == 5, False)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    tree, flat, kind6 = contents()
    for kind in (3, 4, 5, 6):
        files = {3: flat, 6: kind6}.get(kind, tree)
        for scramble in (False, True):
            for deflate in (False, True):
                name = "indep_k%d_%s_%s" % (kind, "scrambled" if scramble else "plain", "deflated" if deflate else "raw")
                listing = write_pack(os.path.join(out_dir, name + ".saf"), kind, files, scramble, deflate)
                write_expectation(out_dir, name, files, listing)
    evil_packs(out_dir)
    repeated_name_packs(out_dir)
    with open(os.path.join(out_dir, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
