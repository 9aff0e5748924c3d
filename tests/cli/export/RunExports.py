#!/usr/bin/env python3
"""Runs the exported forms of a model over the rows of a CSV file and prints, per row, the
answer of the SQL (in a real SQLite database) and of the Python module, separated by a tab.

Usage: RunExports.py ROWS.csv KINDS EXPORT.sql EXPORT.py
KINDS has one letter per column of ROWS.csv: "n" for a number column, "w" for a word column.
An empty cell is a missing value (NULL in the database, "" for the module).
"""

import csv
import importlib.util
import sqlite3
import sys


def cell(text, kind):
    if text == "":
        return None
    if kind == "w":
        return text
    try:
        return int(text)
    except ValueError:
        return float(text)


def main():
    rows_file, kinds, sql_file, python_file = sys.argv[1:5]
    with open(rows_file, newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        header = next(reader)
        rows = list(reader)

    db = sqlite3.connect(":memory:")
    columns = ", ".join(
        '"%s" %s' % (name.replace('"', '""'), "TEXT" if kind == "w" else "NUMERIC")
        for name, kind in zip(header, kinds))
    db.execute('CREATE TABLE "data" (%s)' % columns)
    db.executemany('INSERT INTO "data" VALUES (%s)' % ", ".join("?" * len(header)),
                   [[cell(t, k) for t, k in zip(row, kinds)] for row in rows])
    with open(sql_file, encoding="utf-8") as f:
        sql_answers = [r[-1] for r in db.execute(f.read())]

    found = importlib.util.spec_from_file_location("exported_rules", python_file)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    python_answers = module.predict_many([dict(zip(header, row)) for row in rows])

    for s, p in zip(sql_answers, python_answers):
        print("%s\t%s" % (s, p))
    return 0


if __name__ == "__main__":
    sys.exit(main())
