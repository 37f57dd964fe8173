"""Reads a CSV file of the export with Python's csv module and prints, as
JSON, whether it starts with the UTF-8 byte-order mark, whether every line
ends in CR LF, and its rows."""
import csv
import io
import json
import sys


def main(path):
    raw = open(path, "rb").read()
    bom = raw.startswith(b"\xef\xbb\xbf")
    text = raw.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    # Line ends outside quoted fields: the csv module keeps the ones inside.
    outside = []
    quoted = False
    for i, ch in enumerate(text):
        if ch == '"':
            quoted = not quoted
        elif ch == "\n" and not quoted:
            outside.append(i > 0 and text[i - 1] == "\r")
    json.dump({"bom": bom, "crlf": bool(outside) and all(outside),
               "ends_with_crlf": raw.endswith(b"\r\n"), "lines": len(outside), "rows": rows},
              sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
