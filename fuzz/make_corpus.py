#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def packet(cls=0, op=0, selector=0, status=0, length=None, text1=b"", text2=b"", payload=b""):
    if length is None:
        length = len(payload)
    return struct.pack("<HHH2xiI4x20s20s200s", cls, op, selector, status, length,
                       text1, text2, payload[:200])


def reply(status, payload, block=False):
    if len(payload) <= 200 and not block:
        return packet(status=status, payload=payload)
    return packet(status=status, length=len(payload)) + payload


def rows(*parts):
    return b"".join(p.encode("gbk") + b"\0" for p in parts) + b"\0"


def chain_mode(always_block=False, ids=False, summary=False, columns=1):
    return bytes([int(always_block) | int(ids) << 1 | int(summary) << 2 | (columns - 1) << 3])


long_rows = rows(*[x for i in range(40) for x in (str(i), "员工%d" % i)])

SEEDS = {
    "chain": {
        "ids_two_packets": chain_mode(ids=True, columns=2)
        + reply(0, rows("17", "a", "b")) + reply(1, long_rows),
        "error_in_second": chain_mode(columns=3)
        + reply(0, rows("a", "b", "c")) + reply(-1, "数据库错误".encode("gbk") + b"\0"),
        "column_definitions": chain_mode(always_block=True)
        + reply(1, b"a,b;1,2;80,90;0,1\0", block=True),
        "summary": chain_mode(summary=True, ids=True, columns=2)
        + reply(0, rows("1", "x", "2", "y")) + reply(1, b"")
        + packet(text1=b"2", text2=b"20", payload=b"1"),
        "oversized_length": chain_mode() + packet(status=0, length=102401),
    },
    "rowstream": {
        "ids_three_columns": bytes([3, 1]) + rows("17", "a", "b", "c", "x", "y", "z"),
        "no_ids": bytes([2, 0]) + rows("人事信息", "8", "排班", "9"),
        "cut_short": bytes([2, 1]) + b"5\0a\0b\0" + b"6\0c",
        "id_without_digits": bytes([1, 1]) + rows("abc", "t"),
    },
    "session": {
        "login_rights_logout": b"\0"
        + packet(1, 1, text1=b"admin", text2=b"fuzz") + packet(1, 3) + packet(1, 2),
        "before_login": b"\0" + packet(1, 3) + packet(0x7F, 0x01),
        "logged_in_unknown": b"\1" + packet(0x7F, 0x7F) + packet(1, 3),
        "block_payload": b"\1" + packet(1, 3, length=300) + b"x" * 299 + b"\0" + packet(1, 3),
    },
}

for target, seeds in SEEDS.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
