#!/usr/bin/env python3
"""Checks saved models against the model's JSON Schema (core/model.schema.json).

Usage: CheckModels.py SCHEMA MODEL...
Prints one line per model that breaks the schema, naming the model and the first fault, and
exits with 1 when there is any; 0 when every model fits.
"""

import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    bad = 0
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            model = json.load(f)
        errors = sorted(validator.iter_errors(model), key=lambda e: list(e.path))
        if errors:
            bad += 1
            where = "/".join(str(p) for p in errors[0].path)
            print("%s: %s: %s" % (path, where, errors[0].message))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
