#!/usr/bin/python3
"""Reads a workbook back with openpyxl (Debian's python3-openpyxl) and prints
it as JSON: the sheets in order, each with its rows of cells, and each cell
as [type, value]: "n" a number, "s" text, "d" a date (its ISO date), null an
empty cell; and "filled", the [row, column] (from 0) of every cell with a
solid fill.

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
    filled = []
    for r, row in enumerate(sheet.iter_rows()):
        rows.append([None if cell.value is None
                     else ["d", cell.value.date().isoformat()] if isinstance(cell.value, datetime.datetime)
                     else [cell.data_type, cell.value] for cell in row])
        filled += [[r, c] for c, cell in enumerate(row) if cell.fill is not None and cell.fill.fill_type == "solid"]
    sheets.append({"name": sheet.title, "rows": rows, "filled": filled})
print(json.dumps(sheets, ensure_ascii=False))
