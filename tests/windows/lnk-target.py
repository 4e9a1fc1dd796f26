#!/usr/bin/env python3
"""Prints the target path that a Windows shortcut (.lnk) names, from its
link information (the local base path, in Unicode where the link has it).
  lnk-target.py <file.lnk>"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
    sys.exit("not a shell link: " + sys.argv[1])
flags = struct.unpack_from("<I", data, 0x14)[0]
HAS_ID_LIST, HAS_LINK_INFO = 0x1, 0x2
pos = 0x4C
if flags & HAS_ID_LIST:
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if not flags & HAS_LINK_INFO:
    sys.exit("the link has no link information: " + sys.argv[1])
info = pos
header_size, info_flags = struct.unpack_from("<II", data, info + 4)
if not info_flags & 0x1:  # VolumeIDAndLocalBasePath
    sys.exit("the link names no local path: " + sys.argv[1])


def ansi(at):
    return data[at:data.index(b"\0", at)].decode("mbcs" if sys.platform == "win32" else "cp1252")


def unicode(at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


base_offset, _, suffix_offset = struct.unpack_from("<III", data, info + 16)
if header_size >= 0x24:
    base_unicode, suffix_unicode = struct.unpack_from("<II", data, info + 28)
    print(unicode(info + base_unicode) + unicode(info + suffix_unicode))
else:
    print(ansi(info + base_offset) + ansi(info + suffix_offset))
