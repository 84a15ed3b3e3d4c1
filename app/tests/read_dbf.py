"""Reads a DBF file with the independent reader dbfread and prints it as JSON: the character
encoding that its header declares, the field names and the records that are not deleted, each
as a list of texts, in file order.

Usage: /usr/bin/python3 read_dbf.py <file.dbf>
"""
import json
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], load=False, ignore_missing_memofile=True)
json.dump({"encoding": table.encoding, "fields": table.field_names,
           "records": [[str(value) for value in record.values()] for record in table]},
          sys.stdout, ensure_ascii=False)
