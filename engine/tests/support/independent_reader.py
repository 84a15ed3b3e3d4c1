#!/usr/bin/python3
"""Reads a DBF file with dbfread (raw bytes) and prints what it sees, for the C++ tests.

Output, one item per line, byte strings in hex ('.' for none):
  encoding <the code page that the header's language driver declares, as dbfread names it>
  count <record count of the header>
  field <name hex> <type> <length>
  record <deletion flag hex> <field hex> ...
dbfread skips records whose flag is not the one asked for; a flag object that accepts every
byte except the end markers makes it yield every record in file order.
"""
import sys

import dbfread


def hexed(data):
    return data.hex() if data else '.'


class AnyRecordFlag:
    def __init__(self):
        self.flags = []

    def __eq__(self, flag):
        if flag in (b'\x1a', b''):
            return False
        self.flags.append(flag)
        return True

    __hash__ = None


def main(path):
    table = dbfread.DBF(path, raw=True, load=False, ignore_missing_memofile=True,
                        lowernames=False, encoding='latin-1')
    # Without an encoding given, dbfread takes the one the header declares.
    print('encoding', dbfread.DBF(path, load=False, ignore_missing_memofile=True).encoding)
    print('count', table.header.numrecords)
    for field in table.fields:
        print('field', hexed(field.name.encode('latin-1')), field.type, field.length)
    flag = AnyRecordFlag()
    records = list(table._iter_records(flag))
    for record_flag, record in zip(flag.flags, records):
        print('record', hexed(record_flag), ' '.join(hexed(value) for value in record.values()))


if __name__ == '__main__':
    main(sys.argv[1])
