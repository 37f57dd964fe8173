"""Converts an exported workbook to CSV with LibreOffice (headless, its own
profile) and compares every report sheet, cell by cell, with the program's
own CSV files of the same export.

    compare_with_libreoffice.py WORKBOOK CSV_FOLDER WORK_DIR

LibreOffice writes the stored values (not the formatted texts), so a cell
matches when both are the same text, the same number (the program writes
money with two decimals, LibreOffice the bare value), the same date-time
(LibreOffice writes it MM/DD/YYYY HH:MM:SS, the program as stored), or the
program's text is LibreOffice's with the single quote that keeps a
spreadsheet from running it as a formula. Prints one JSON object: the sheets
compared with their row counts, and the mismatches; exits 1 on any."""
import csv
import glob
import json
import os
import re
import subprocess
import sys

SLUGS = {
    "Ventas": "ventas", "Detalle de ventas": "detalle-de-ventas", "Cortes de caja": "cortes-de-caja",
    "Entradas y retiros": "entradas-y-retiros", "Compras": "compras",
    "Detalle de compras": "detalle-de-compras", "Abonos de clientes": "abonos-de-clientes",
    "Saldos de clientes": "saldos-de-clientes", "Existencias": "existencias",
    "Movimientos de inventario": "movimientos-de-inventario",
}
STORED = re.compile(r"^(\d{4})-(\d{2})-(\d{2}) (\d{2}:\d{2}:\d{2})$")


def read(path, encoding):
    with open(path, newline="", encoding=encoding) as f:
        return list(csv.reader(f))


def same(ours, theirs):
    if ours == theirs:
        return True
    if ours.startswith("'") and ours[1:] == theirs and theirs[:1] in ("=", "+", "-", "@", "\t", "\r"):
        return True
    m = STORED.match(ours)
    if m and theirs == f"{m.group(2)}/{m.group(3)}/{m.group(1)} {m.group(4)}":
        return True
    try:
        return abs(float(ours) - float(theirs)) < 1e-9
    except ValueError:
        return False


def main(workbook, csv_folder, work):
    out_dir = os.path.join(work, "converted")
    env = dict(os.environ, HOME=work)
    subprocess.run(
        ["soffice", "--headless", f"-env:UserInstallation=file://{work}/profile",
         "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
         "--outdir", out_dir, workbook],
        check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    stem = os.path.splitext(os.path.basename(workbook))[0]
    compared, mismatches = {}, []
    for path in sorted(glob.glob(os.path.join(out_dir, "*.csv"))):
        sheet = os.path.basename(path)[len(stem) + 1:-4]
        if sheet not in SLUGS:
            continue
        theirs = read(path, "utf-8")
        ours = read(os.path.join(csv_folder, SLUGS[sheet] + ".csv"), "utf-8-sig")
        compared[sheet] = len(ours) - 1
        if len(ours) != len(theirs):
            mismatches.append({"sheet": sheet, "rows": [len(ours), len(theirs)]})
            continue
        for r, (a, b) in enumerate(zip(ours, theirs)):
            # LibreOffice drops trailing empty cells of a row.
            b = b + [""] * (len(a) - len(b))
            for c, (x, y) in enumerate(zip(a, b)):
                if not same(x, y):
                    mismatches.append({"sheet": sheet, "row": r, "col": c, "ours": x, "theirs": y})
    json.dump({"compared": compared, "mismatches": mismatches}, sys.stdout, ensure_ascii=False)
    return 1 if mismatches or not compared else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
