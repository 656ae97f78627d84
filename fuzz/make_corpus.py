#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/."""
import io
import os
import struct
import zipfile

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


def workbook(parts):
    """A whole workbook with its parts deflated, as a spreadsheet program writes it; the target
    stores the parts it packs itself, so this seed is what brings compressed parts to the reader."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0)), text,
                       compress_type=zipfile.ZIP_DEFLATED)
    return out.getvalue()


XLSX_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
XLSX_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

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
    "records": {
        # First byte: the decoder (see fuzz_records.cpp); the rest is the record as sent.
        "employee": bytes([0]) + b"\x11\0\0\0" + "张三".encode("gbk") + b"\0" * 1880,
        "compact": bytes([1]) + b"\x05\0\0\0" + b"2024-01-01\0\0" * 3 + b"\0" * 270,
        "leave_not_gbk": bytes([3]) + b"\x01\0\0\0" + b"\xff\xfe\x81" * 30,
        "schedule": bytes([5]) + struct.pack("<i", 9) + struct.pack("<31i", *([1, 1001, 0, 7] * 8)[:31]),
        "report_cell": bytes([6]) + "报表".encode("gbk") + b"\0" * 500,
        "column_definitions": bytes([7]) + "姓名,工号;0,1;80,60;0,0".encode("gbk"),
        "hr_parameters": bytes([8]) + b"".join(("%d" % i).encode() + b"\0" for i in range(37)),
        "filter_cell": bytes([9]) + "2020-01-01~2021-01-01".encode("gbk"),
        "field": bytes([10]) + "部门".encode("gbk") + b"\0",
        "template_row": bytes([11]) + b"\0".join(str(i).encode() for i in range(33)),
    },
    "rep": {
        "two_cells": struct.pack("<I", 2) + "月报".encode("gbk") + b"\0" * 84
        + ("标题".encode("gbk") + b"\0" * 440) + ("=A1".encode() + b"\0" * 441),
        "count_past_end": struct.pack("<I", 0xFFFFFFFF) + b"\0" * 88 + b"\1" * 444,
        "short_header": struct.pack("<I", 1) + b"\0" * 40,
    },
    "xlsx": {
        "cells": b"\0" + b'<worksheet><cols><col min="1" max="2" width="12"/></cols><sheetData>'
        b'<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>3.5</v></c></row>'
        b'<row r="3" customHeight="1" ht="20"><c r="C3" t="inlineStr"><is><t>x</t></is></c>'
        b'<c r="D3" s="1"><v>45000</v></c></row></sheetData></worksheet>'
        + b"\0" + '<sst><si><t>姓名</t></si><si><r><t>a</t></r><r><t>b</t></r></si></sst>'.encode()
        + b"\0" + b'<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts>'
        b'<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>',
        "far_reference": b"\0" + b'<worksheet><sheetData><row r="70000"><c r="XFD70000"><v>1</v></c></row>'
        b'<row><c r="ZZZZ1"><v>1</v></c></row></sheetData></worksheet>',
        "not_a_zip": b"\1" + b"PK\3\4" + b"\0" * 40,
        "deflated_workbook": b"\1" + workbook({
            "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="人员" sheetId="1" r:id="rId1"/></sheets></workbook>' % (XLSX_MAIN, XLSX_RELS),
            "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" '
            'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" '
            'Target="sharedStrings.xml"/></Relationships>' % (XLSX_RELS, XLSX_RELS),
            "xl/worksheets/sheet1.xml": '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>'
            '<c r="B1"><v>12.5</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c></row>'
            '</sheetData></worksheet>',
            "xl/sharedStrings.xml": '<sst><si><t>张三</t></si><si><t>李四</t></si></sst>',
        }),
    },
    "condition": {
        "mixed": b"isnull(EmpName,'') like '%\xd5\xc5%' and Dep_Id in(3,4) or not EmpId between 1 and 9",
        "arithmetic": b"Salary*1.5+2 >= (EmpId-1)/2 and Birthday < '2000-01-01'",
        "nulls": b"EmpName is not null and Birthday is null or EmpName <> 'it''s'",
        "injection": b"EmpName = 'x' or 1=1; DROP TABLE e --",
    },
    "assignments": {
        "values": b"0,0,240,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,0",
        "changes": b"Isot=0,s_IsTomorrow=0,Times=240,s_begin='08:00',x_end='12:00',s_float=1",
        "night": b"0,0,480,'22:00',0,30,30,0,0,1,'06:00',0,30,30,0,0,0,0",
        "weekly_rest": b"xs_z1=0,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=0,LestDayCalot=1",
        "rest_days": b"05,12,20",
    },
    "formula": {
        # First byte: which row of values the formula is evaluated over.
        "expression": b"\0isnull(Sam_Base,0) * 1.5 + round(Sam_Bonus / 3, 2)",
        "assignments": b"\1Sam_Bonus = case when Sam_Base > 1000 then 200 else 0 end, Sam_Total = Sam_Base + Sam_Bonus",
        "texts": b"\2Sam_Remark = EmpName + ''-'' + len(EmpName)",
        "tests": b"\3coalesce(Sam_Base, 0) between 1 and 9 and EmpName like ''%x%'' or Sam_Base in (1, 2) or Sam_Total is not null",
        "division": b"\4Sam_Total = Sam_Base / 0 % 3, Sam_Bonus = -(-Sam_Total)",
    },
    "request_texts": {
        "ids": b"12,15,,0099, 7 ,x",
        "month": b"202402",
        "parameters": b"".join(b"%d\0'%d'\0" % (i, i) for i in range(1, 38)) + b"\0",
        "period": b"11 08:30 17:00",
        "date": b"2024-02-29",
    },
    "config": {
        "plain": b"# virud.conf\ndb = /var/lib/virud/virud.db\nlisten = 0.0.0.0:5000\nmax-connections = 500\n",
        "quoted_crlf": b'postgres = "host=/run/postgresql dbname=virud "\r\nio-timeout=30\r\n',
        "no_equals": b"db\n",
    },
}

for target, seeds in SEEDS.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
