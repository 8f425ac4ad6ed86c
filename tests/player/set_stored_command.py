#!/usr/bin/python3
"""set_stored_command.py EXE TEXT: rewrites string 1 of a Windows program's string table in place,
the way a self-playing program is made: TEXT padded with "~" to the entry's own length, so no
other byte of the file moves.  The resource is found by walking the PE headers and the resource
directory (type 6, block 1, first language); the entry must exist and be long enough.
Prints the entry's length and file offset."""
import struct
import sys


def u16(b, o):
    return struct.unpack_from('<H', b, o)[0]


def u32(b, o):
    return struct.unpack_from('<I', b, o)[0]


def sections(data):
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b'PE\0\0':
        sys.exit('not a PE file')
    count, optional_size = u16(data, pe + 6), u16(data, pe + 20)
    optional = pe + 24
    magic = u16(data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva = u32(data, directories + 2 * 8)
    table = optional + optional_size
    found = []
    for i in range(count):
        s = table + 40 * i
        size, rva, raw_size, raw = u32(data, s + 8), u32(data, s + 12), u32(data, s + 16), u32(data, s + 20)
        found.append((rva, max(size, raw_size), raw))
    return resource_rva, found


def file_offset(rva, secs):
    for start, size, raw in secs:
        if start <= rva < start + size:
            return raw + rva - start
    sys.exit('address %#x outside every section' % rva)


def entry(data, directory, ident):
    """The offset field of the directory entry with this id (or the first one when ident is None)."""
    named, ids = u16(data, directory + 12), u16(data, directory + 14)
    for i in range(named + ids):
        e = directory + 16 + 8 * i
        if ident is None or u32(data, e) == ident:
            return u32(data, e + 4)
    sys.exit('no resource entry %s' % ident)


def main():
    path, text = sys.argv[1], sys.argv[2]
    data = bytearray(open(path, 'rb').read())
    resource_rva, secs = sections(data)
    root = file_offset(resource_rva, secs)
    types = entry(data, root, 6)                       # RT_STRING
    block = entry(data, root + (types & 0x7FFFFFFF), 1)  # strings 0 to 15
    language = entry(data, root + (block & 0x7FFFFFFF), None)
    leaf = root + language
    data_rva, data_size = u32(data, leaf), u32(data, leaf + 4)
    at = file_offset(data_rva, secs)
    # Each of the block's 16 strings: a length in UTF-16 units, then the units; string 1 is the second.
    o = at + 2 * (u16(data, at) + 1)
    length = u16(data, o)
    if len(text) > length:
        sys.exit('the text has %d characters; the entry holds %d' % (len(text), length))
    padded = (text + '~' * (length - len(text))).encode('utf-16-le')
    data[o + 2:o + 2 + 2 * length] = padded
    if o + 2 + 2 * length > at + data_size:
        sys.exit('the entry runs past its block')
    open(path, 'wb').write(data)
    print('string 1: %d characters at offset %d' % (length, o + 2))


if __name__ == '__main__':
    main()
