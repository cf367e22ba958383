#!/usr/bin/python3
"""Reads a workbook back with openpyxl (Debian's python3-openpyxl) and prints
it as JSON: the sheets in order, each with its rows of cells, and each cell
as [type, value]: "n" a number, "s" text, "d" a date (its ISO date), null an
empty cell.

Usage: read_xlsx.py FILE
"""
import datetime
import json
import sys

import openpyxl

workbook = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in workbook.worksheets:
    rows = []
    for row in sheet.iter_rows():
        rows.append([None if cell.value is None
                     else ["d", cell.value.date().isoformat()] if isinstance(cell.value, datetime.datetime)
                     else [cell.data_type, cell.value] for cell in row])
    sheets.append({"name": sheet.title, "rows": rows})
print(json.dumps(sheets, ensure_ascii=False))
