"""Prints a workbook as openpyxl reads it, as JSON, for the export tests:
per sheet its title, frozen pane, filter range, column widths, the header's
style and every cell with its type, value and number format."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def cell_json(cell):
    value = cell.value
    if value is None:
        return None
    if isinstance(value, datetime.datetime):
        kind, value = "d", value.isoformat(sep=" ")
    elif isinstance(value, (int, float)) and not isinstance(value, bool):
        kind = "n"
    else:
        kind, value = "s", str(value)
    return {"t": kind, "v": value, "f": cell.number_format}


def main(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        header = ws["A1"]
        widths = {}
        for i in range(1, ws.max_column + 1):
            letter = get_column_letter(i)
            dim = ws.column_dimensions.get(letter)
            widths[letter] = dim.width if dim is not None else None
        out.append({
            "title": ws.title,
            "freeze": ws.freeze_panes,
            "filter": ws.auto_filter.ref,
            "widths": widths,
            "header_style": {
                "bold": bool(header.font.b),
                "size": header.font.sz,
                "fill": header.fill.fgColor.rgb if header.fill and header.fill.fill_type else None,
                "bottom": header.border.bottom.style,
                "bottom_color": header.border.bottom.color.rgb if header.border.bottom.color else None,
                "top": header.border.top.style,
            },
            "rows": [[cell_json(c) for c in row] for row in ws.iter_rows()],
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
