"""A small reader of a Windows program's resources, from the file itself:
the PE headers, the resource section's tree, and the version resource's
strings. Only what the release tests ask of brannoway.exe."""

import struct

RT_VERSION = 16
RT_MANIFEST = 24


class PeFile:
    def __init__(self, data: bytes):
        self.data = data
        assert data[:2] == b"MZ", "no MZ header: not a Windows program"
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
        coff = pe + 4
        (self.machine, sections, self.timestamp, _, _, optional_size, _) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        magic = struct.unpack_from("<H", data, optional)[0]
        assert magic == 0x20B, "not a 64-bit (PE32+) program"
        # PE32+: the data directories start 112 bytes into the optional header;
        # the resource table is the third.
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            name, virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * index)
            self.sections.append((name.rstrip(b"\0"), rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva: int) -> int:
        """The file offset of a relative virtual address."""
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise AssertionError(f"address {rva:#x} is in no section")

    def resources(self):
        """Every resource as (type, name, language, bytes); ids as ints,
        names as strings."""
        assert self.resource_rva, "the program has no resource section"
        base = self.offset(self.resource_rva)
        found = []

        def key(entry_id):
            if entry_id & 0x80000000:
                at = base + (entry_id & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return entry_id

        def walk(directory, path):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for index in range(named + numbered):
                entry_id, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * index)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [key(entry_id)])
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    at = self.offset(rva)
                    found.append((*path, key(entry_id), self.data[at:at + size]))

        walk(0, [])
        return found

    def resource(self, kind: int):
        """The bytes of the one resource of that type."""
        matching = [entry for entry in self.resources() if entry[0] == kind]
        assert len(matching) == 1, f"{len(matching)} resources of type {kind}"
        return matching[0]


def _align(offset: int) -> int:
    return (offset + 3) & ~3


def _block(data: bytes, at: int):
    """One block of a version resource: (key, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length  # text: counted in characters
    value = data[value_at:value_at + value_bytes]
    children = []
    child = _align(value_at + value_bytes)
    while child < end:
        parsed = _block(data, child)
        children.append(parsed)
        child = _align(parsed[3])
    return key, value, children, end


def version_info(data: bytes):
    """The version resource: the fixed numbers (file and product version as
    four-part tuples) and the strings of its StringFileInfo tables."""
    key, fixed, children, _ = _block(data, 0)
    assert key == "VS_VERSION_INFO", key
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    assert signature == 0xFEEF04BD, "no VS_FIXEDFILEINFO"

    def four(most, least):
        return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)

    strings = {}
    for child_key, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, entries, _ in tables:
            for name, value, _, _ in entries:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    return four(file_ms, file_ls), four(product_ms, product_ls), strings
