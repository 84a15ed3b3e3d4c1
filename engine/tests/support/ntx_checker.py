#!/usr/bin/python3
"""An NTX index checker and writer of the tests' own, sharing nothing with the engine.

  ntx_checker.py check INDEX TABLE ORDER
      Prints 'ok KEYS NODES FREE' when the index is sound, else 'fail REASON' (exit 1):
      the header's fields agree; every page of the file is reached exactly once, from the root
      or on the chain of free pages; every node holds at most the maximum of keys and, unless it
      is the root, at least the half; all leaves lie at one depth; the keys stand in ORDER
      ('bytes', 'german' or 'french'); there is one key per record of TABLE (read with dbfread)
      and it is the key that the record's fields give for the header's key expression.
  ntx_checker.py write INDEX TABLE EXPRESSION ORDER [even]
      Writes a new index of TABLE in ORDER, laid out otherwise than the engine lays out its
      pages: leaves as full as they go, the items of each page stored back to front, and one
      spare page on the chain of free pages. With 'even', the most keys a page holds is made
      even, as some Clipper-compatible programs write it.

The format as described in public: pages of 1024 bytes, page references are file offsets; the
header holds the signature (6), an update counter, the root, the first free page, item size (key
size + 8), key size, decimals, the most keys of a page and the half of it, the key expression
at byte 22. The most keys of a page is (1024 - 2) / (key size + 10) - 1, which Clipper-compatible
programs write as it is or made even when odd; the half is half of it. A node: the count of keys,
then the in-page offsets of max + 1 items, each item the offset of a child page, a record number
and the key; the last item in use holds only a child.

Keys as Clipper-compatible programs build them: a numeric field is the binary double its text
gives, and STR() rounds that double (8.165 is 8.16499999...: "8.16"; a value exactly halfway is
rounded away from zero); a date that is no valid date of the calendar is the empty date, 8 blanks.
"""
import datetime
import decimal
import struct
import sys

import dbfread

PAGE = 1024

# German order: the umlauts and sharp s right after their letter, all else in byte order.
AFTER = {
    'german': {0x8E: ord('A'), 0x99: ord('O'), 0x9A: ord('U'), 0x84: ord('a'), 0x94: ord('o'),
               0x81: ord('u'), 0xE1: ord('s')},
    # A French order of code page 850, for the tests' indexes of an order the engine does not
    # know: the accented letters right after their letter.
    'french': {0x82: ord('e'), 0x8A: ord('e'), 0x88: ord('e'), 0x89: ord('e'), 0x85: ord('a'),
               0x83: ord('a'), 0x87: ord('c'), 0x90: ord('E'), 0x97: ord('u'), 0x96: ord('u')},
}


def weight(order, byte):
    moved = AFTER.get(order, {})
    if byte in moved:
        return 2 * moved[byte] + 1
    return 2 * byte


def sort_key(order, key):
    return tuple(weight(order, b) for b in key)


def upper(order, data):
    out = bytearray(data)
    for i, b in enumerate(out):
        if 0x61 <= b <= 0x7A:
            out[i] = b - 0x20
        elif order == 'german' and b in (0x84, 0x94, 0x81):
            out[i] = {0x84: 0x8E, 0x94: 0x99, 0x81: 0x9A}[b]
    return bytes(out)


# Key expressions: a small parser into nested tuples, then evaluation on raw field bytes.
def tokens(text):
    i = 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c.isalpha() or c == '_':
            j = i
            while j < len(text) and (text[j].isalnum() or text[j] == '_'):
                j += 1
            yield ('name', text[i:j].upper())
            i = j
        elif c.isdigit():
            j = i
            while j < len(text) and text[j].isdigit():
                j += 1
            yield ('number', int(text[i:j]))
            i = j
        else:
            yield ('sign', c)
            i += 1


def parse(text):
    items = list(tokens(text))
    position = [0]

    def peek():
        return items[position[0]] if position[0] < len(items) else (None, None)

    def take():
        item = peek()
        position[0] += 1
        return item

    def term():
        kind, value = take()
        if kind == 'number':
            return ('number', value)
        if kind != 'name':
            raise ValueError('unexpected %r' % (value,))
        if peek() == ('sign', '('):
            take()
            arguments = [summed()]
            while peek() == ('sign', ','):
                take()
                arguments.append(summed())
            if take() != ('sign', ')'):
                raise ValueError('missing )')
            return ('call', value, arguments)
        return ('field', value)

    def summed():
        node = term()
        while peek() == ('sign', '+'):
            take()
            node = ('plus', node, term())
        return node

    tree = summed()
    if position[0] != len(items):
        raise ValueError('trailing text')
    return tree


def str_of(raw, width, decimals):
    text = raw.decode('ascii').strip()
    exact = decimal.Decimal(float(text) if text else 0.0)
    number = str(exact.quantize(decimal.Decimal(1).scaleb(-decimals), decimal.ROUND_HALF_UP))
    if number.startswith('-') and decimal.Decimal(number) == 0:
        number = number[1:]
    return (' ' * (width - len(number)) + number).encode() if len(number) <= width else b'*' * width


def date_of(raw):
    try:
        datetime.date(int(raw[0:4]), int(raw[4:6]), int(raw[6:8]))
        return raw if raw.isdigit() else b' ' * 8
    except ValueError:
        return b' ' * 8


def evaluate(node, record, fields, order):
    kind = node[0]
    if kind == 'field':
        if fields[node[1]].type == 'D':
            return date_of(record[node[1]])
        return record[node[1]]
    if kind == 'number':
        return node[1]
    if kind == 'plus':
        return evaluate(node[1], record, fields, order) + evaluate(node[2], record, fields, order)
    name, arguments = node[1], node[2]
    values = [evaluate(a, record, fields, order) for a in arguments]
    if name == 'UPPER':
        return upper(order, values[0])
    if name == 'LEFT':
        return values[0][:values[1]]
    if name == 'SUBSTR':
        start = values[1] - 1
        return values[0][start:start + values[2]] if len(values) > 2 else values[0][start:]
    if name == 'DTOS':
        return values[0]  # the field, already a valid date or the empty one
    if name == 'STR':
        return str_of(values[0], values[1], values[2] if len(values) > 2 else 0)
    raise ValueError('function ' + name)


class AnyFlag:
    """Makes dbfread yield every record, deleted or not, in file order."""

    def __eq__(self, flag):
        return flag not in (b'\x1a', b'')

    __hash__ = None


def read_table(path):
    table = dbfread.DBF(path, raw=True, load=False, ignore_missing_memofile=True,
                        lowernames=False, encoding='latin-1')
    fields = {f.name.upper(): f for f in table.fields}
    records = [{name.upper(): value for name, value in r.items()}
               for r in table._iter_records(AnyFlag())]
    return fields, records


def table_keys(path, expression, order):
    fields, records = read_table(path)
    tree = parse(expression)
    return [evaluate(tree, r, fields, order) for r in records], fields, tree


class Fail(Exception):
    pass


def u16(data, at):
    return struct.unpack_from('<H', data, at)[0]


def u32(data, at):
    return struct.unpack_from('<I', data, at)[0]


def check(index_path, table_path, order):
    data = open(index_path, 'rb').read()
    if len(data) < 2 * PAGE or len(data) % PAGE:
        raise Fail('file size %d' % len(data))
    signature, _counter, root, free, item, key_size, _dec, most, half = struct.unpack_from(
        '<HHIIHHHHH', data, 0)
    expression = data[22:22 + 256].split(b'\0')[0].decode('latin-1')
    if signature != 6 or item != key_size + 8:
        raise Fail('header: signature %d item %d key %d' % (signature, item, key_size))
    fitting = (PAGE - 2) // (key_size + 10) - 1
    if most not in (fitting, fitting - fitting % 2) or half != most // 2:
        raise Fail('header: %d keys a page, half %d' % (most, half))
    pages = len(data) // PAGE
    reached = [0] * pages
    reached[0] = 1

    def reach(offset, what):
        if offset % PAGE or not 0 < offset // PAGE < pages:
            raise Fail('%s %d is no page' % (what, offset))
        reached[offset // PAGE] += 1
        if reached[offset // PAGE] > 1:
            raise Fail('page %d reached twice' % offset)

    entries = []
    leaf_depths = set()
    node_count = [0]

    def walk(offset, depth):
        reach(offset, 'child')
        node_count[0] += 1
        page = data[offset:offset + PAGE]
        count = u16(page, 0)
        if count > most or (depth > 0 and count < half):
            raise Fail('page %d holds %d keys (at most %d, at least %d)' % (offset, count, most, half))
        slots = [u16(page, 2 + 2 * i) for i in range(count + 1)]
        items = [(u32(page, s), u32(page, s + 4), page[s + 8:s + 8 + key_size]) for s in slots]
        leaf = items[0][0] == 0
        if any((child == 0) != leaf for child, _, _ in items):
            raise Fail('page %d mixes leaf and node' % offset)
        if leaf:
            leaf_depths.add(depth)
        for child, recno, key in items[:count]:
            if not leaf:
                walk(child, depth + 1)
            entries.append((key, recno))
        if not leaf:
            walk(items[count][0], depth + 1)

    walk(root, 0)
    if len(leaf_depths) > 1:
        raise Fail('leaves at depths %s' % sorted(leaf_depths))
    free_count = 0
    while free:
        reach(free, 'free page')
        free_count += 1
        free = u32(data, free + u16(data, free + 2))
    unreached = [i * PAGE for i, n in enumerate(reached) if n == 0]
    if unreached:
        raise Fail('pages never reached: %s' % unreached[:5])
    for (a, ra), (b, rb) in zip(entries, entries[1:]):
        if sort_key(order, a) > sort_key(order, b):
            raise Fail('out of %s order: record %d before %d' % (order, ra, rb))
    keys, _, _ = table_keys(table_path, expression, order)
    if len(entries) != len(keys):
        raise Fail('%d keys for %d records' % (len(entries), len(keys)))
    seen = set()
    for key, recno in entries:
        if recno in seen or not 1 <= recno <= len(keys):
            raise Fail('record %d twice or unknown' % recno)
        seen.add(recno)
        if keys[recno - 1] != key:
            raise Fail('record %d: key %r, its data give %r' % (recno, key, keys[recno - 1]))
    return 'ok %d %d %d' % (len(entries), node_count[0], free_count)


def write(index_path, table_path, expression, order, even=False):
    keys, _, _ = table_keys(table_path, expression, order)
    fields, _ = read_table(table_path)
    blank = {name: b' ' * f.length for name, f in fields.items()}
    key_size = len(evaluate(parse(expression), blank, fields, order))
    most = (PAGE - 2) // (key_size + 10) - 1
    if even:
        most -= most % 2
    half = most // 2
    entries = sorted(((k, n + 1) for n, k in enumerate(keys)),
                     key=lambda e: (sort_key(order, e[0]), e[1]))
    pages = []  # bytes of page 1, 2, ...

    def node(items, children):
        page = bytearray(PAGE)
        struct.pack_into('<H', page, 0, len(items))
        first = 2 + 2 * (most + 1)
        for slot in range(most + 1):
            # Back to front: slot 0 uses the last place.
            struct.pack_into('<H', page, 2 + 2 * slot, first + (most - slot) * (key_size + 8))
        for slot in range(most + 1):
            at = u16(page, 2 + 2 * slot)
            child = children[slot] if slot < len(children) else 0
            recno, key = items[slot] if slot < len(items) else (0, b'')
            struct.pack_into('<II', page, at, child, recno)
            page[at + 8:at + 8 + len(key)] = key
        pages.append(bytes(page))
        return len(pages) * PAGE

    level = [(k, r) for k, r in entries]
    children = None
    while True:
        n = len(level)
        count = max(1, -(-(n + 1) // (most + 1)))
        sizes = [most] * (count - 1) + [n - (count - 1) * (most + 1)]
        if count > 1 and sizes[-1] < half:
            both = sizes[-2] + sizes[-1]
            sizes[-2], sizes[-1] = both - both // 2, both // 2
        up, up_children, at, child_at = [], [], 0, 0
        for i, size in enumerate(sizes):
            items = [(r, k) for k, r in level[at:at + size]]
            at += size
            kids = children[child_at:child_at + size + 1] if children else []
            child_at += size + 1
            up_children.append(node(items, kids))
            if i + 1 < len(sizes):
                up.append(level[at])
                at += 1
        if count == 1:
            root = up_children[0]
            break
        level, children = up, up_children
    spare = bytearray(PAGE)
    struct.pack_into('<HH', spare, 0, 0, 2 + 2 * (most + 1))
    pages.append(bytes(spare))
    free = len(pages) * PAGE
    header = bytearray(PAGE)
    struct.pack_into('<HHIIHHHHH', header, 0, 6, 1, root, free, key_size + 8, key_size, 0, most,
                     half)
    header[22:22 + len(expression)] = expression.encode('latin-1')
    with open(index_path, 'wb') as out:
        out.write(bytes(header) + b''.join(pages))


def main(arguments):
    if arguments[0] == 'check':
        try:
            print(check(arguments[1], arguments[2], arguments[3]))
        except Fail as failure:
            print('fail', failure)
            return 1
        return 0
    write(arguments[1], arguments[2], arguments[3], arguments[4], arguments[5:] == ['even'])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
