#!/usr/bin/python3
"""The tests' stand-in for the owner's program: a Clipper program at work on a shared table.

It shares no code with the engine (it reads key expressions with ntx_checker.py, the tests' own
checker) and works in the order Clipper programs keep, with the locks they take (open-file-
description locks, as the engine's, so that both see each other):
  an edit:   record n locked (byte 1,000,000,000 + n of the table), the record written, the
             index's exclusive lock taken (byte 1,000,000,000 of the .ntx), the old key out and
             the new one in (splits and merges of the B-tree, the update counter raised), the
             index unlocked, the record unlocked;
  an append: the header locked (byte 1,000,000,000), the record appended with its count and
             locked, the header unlocked, then its key put in under the index lock as above, and
             only then the record unlocked.
Every lock is tried again until it is had (a Clipper program waits for its turn).

  clipper_stand_in.py OPERATION TABLE --index NTX:ORDER ... [options]
    OPERATION  edit (record --record N), append, or work (edits and appends in turn until the
               file --stop names exists)
    --index    an index of the table it keeps, with its order: bytes, german or french
    --set FIELD=VALUE   what an edit or append writes (repeatable); "{n}" in VALUE becomes the
               record's number. VALUE is UTF-8, stored in code page 850.
    --pause MS the time between the record's write and its key (default 0): a record in flight
    --records FIRST-LAST[/STEP]  the records that work edits, in turn (default: all)
    --stop FILE    work ends after the step during which FILE appeared
    --status FILE  a line per step, flushed: "started", "written N" (the record is written, its
               key not yet in), "done N", and at the end "ended EDITS APPENDS".
Any test may drive it so; dbf_test::ClipperStandIn (dbf_test_support.h) starts it from C++.
"""
import fcntl
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ntx_checker  # noqa: E402  (beside this file)

PAGE = 1024
LOCK_BASE = 1_000_000_000
RETRY = 0.005


def lock(fd, offset, kind=fcntl.F_WRLCK):
    """Takes the open-file-description lock of one byte, trying again until it is had."""
    request = struct.pack('hhqqi4x', kind, os.SEEK_SET, offset, 1, 0)
    while True:
        try:
            fcntl.fcntl(fd, fcntl.F_OFD_SETLK, request)
            return
        except (BlockingIOError, PermissionError):
            time.sleep(RETRY)


def unlock(fd, offset):
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi4x', fcntl.F_UNLCK, os.SEEK_SET,
                                                   offset, 1, 0))


class Table:
    """The DBF file: its header's layout, records read and written at their places."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR)
        head = os.pread(self.fd, 32, 0)
        self.header_length, self.record_length = struct.unpack_from('<HH', head, 8)
        self.fields = {}  # name -> (offset, width, type)
        at, offset = 32, 1
        while True:
            descriptor = os.pread(self.fd, 32, at)
            if descriptor[0] == 0x0D:
                break
            name = descriptor[:11].split(b'\0')[0].decode('ascii').upper()
            self.fields[name] = (offset, descriptor[16], chr(descriptor[11]))
            offset += descriptor[16]
            at += 32
        if offset != self.record_length:
            raise RuntimeError('fields wider than 255 are not the stand-in\'s')

    def count(self):
        return struct.unpack('<I', os.pread(self.fd, 4, 4))[0]

    def place(self, recno):
        return self.header_length + (recno - 1) * self.record_length

    def read(self, recno):
        return bytearray(os.pread(self.fd, self.record_length, self.place(recno)))

    def write(self, recno, record):
        os.pwrite(self.fd, bytes(record), self.place(recno))

    def values(self, record):
        """The record's fields by name, as ntx_checker evaluates them."""
        return {name: bytes(record[o:o + w]) for name, (o, w, _) in self.fields.items()}

    def set(self, record, assignments, recno):
        for field, value in assignments:
            offset, width, kind = self.fields[field.upper()]
            text = value.replace('{n}', str(recno)).encode('cp850')[:width]
            padded = text.rjust(width) if kind in 'NF' else text.ljust(width)
            record[offset:offset + width] = padded


class FieldInfo:
    def __init__(self, kind):
        self.type = kind


class Index:
    """One NTX file: its B-tree changed as a Clipper program changes it, under its lock."""

    def __init__(self, path, order, table):
        self.fd = os.open(path, os.O_RDWR)
        self.order = order
        self.table = table
        head = os.pread(self.fd, PAGE, 0)
        (_, _, _, _, self.item, self.key_size, _, self.most,
         self.half) = struct.unpack_from('<HHIIHHHHH', head, 0)
        expression = head[22:22 + 256].split(b'\0')[0].decode('latin-1')
        self.tree = ntx_checker.parse(expression)
        self.fields = {n: FieldInfo(kind) for n, (_, _, kind) in table.fields.items()}

    def key(self, record):
        return ntx_checker.evaluate(self.tree, self.table.values(record), self.fields, self.order)

    def weight(self, key):
        return ntx_checker.sort_key(self.order, key)

    # --- pages ----------------------------------------------------------------------------

    def begin(self):
        lock(self.fd, LOCK_BASE)
        head = os.pread(self.fd, 12, 0)
        _, self.counter, self.root, self.free = struct.unpack('<HHII', head)
        self.size = os.fstat(self.fd).st_size
        self.pages = {}
        self.changed = set()

    def end(self):
        for offset in sorted(self.changed):
            os.pwrite(self.fd, self.encode(self.pages[offset]), offset)
        self.counter = (self.counter + 1) & 0xFFFF
        os.pwrite(self.fd, struct.pack('<HII', self.counter, self.root, self.free), 2)
        unlock(self.fd, LOCK_BASE)

    def node(self, offset):
        """[children (count + 1, 0 in a leaf), entries (recno, key)] of the page at offset."""
        if offset not in self.pages:
            data = os.pread(self.fd, PAGE, offset)
            count = struct.unpack_from('<H', data, 0)[0]
            children, entries = [], []
            for slot in range(count + 1):
                at = struct.unpack_from('<H', data, 2 + 2 * slot)[0]
                child, recno = struct.unpack_from('<II', data, at)
                children.append(child)
                if slot < count:
                    entries.append((recno, bytes(data[at + 8:at + 8 + self.key_size])))
            self.pages[offset] = [children, entries]
        return self.pages[offset]

    def encode(self, node):
        children, entries = node
        page = bytearray(PAGE)
        struct.pack_into('<H', page, 0, len(entries))
        first = 2 + 2 * (self.most + 1)
        for slot in range(self.most + 1):
            at = first + slot * self.item
            struct.pack_into('<H', page, 2 + 2 * slot, at)
            child = children[slot] if slot < len(children) else 0
            recno, key = entries[slot] if slot < len(entries) else (0, b'')
            struct.pack_into('<II', page, at, child, recno)
            page[at + 8:at + 8 + len(key)] = key
        return bytes(page)

    def touch(self, offset):
        self.changed.add(offset)
        return self.pages[offset]

    def allocate(self):
        if self.free:
            offset = self.free
            if offset in self.pages:  # freed by this change, not written yet
                self.free = self.pages[offset][0][0]
            else:
                data = os.pread(self.fd, PAGE, offset)
                self.free = struct.unpack_from('<I', data, struct.unpack_from('<H', data, 2)[0])[0]
        else:
            offset = self.size
            self.size += PAGE
        self.pages[offset] = [[0], []]
        self.changed.add(offset)
        return offset

    def release(self, offset):
        """Puts a page on the chain of free pages."""
        self.pages[offset] = [[self.free], []]
        self.changed.add(offset)
        self.free = offset

    # --- keys -----------------------------------------------------------------------------

    def insert(self, key, recno):
        """After the keys equal to it; full pages split around their middle key."""
        path, offset = [], self.root
        while True:
            children, entries = self.node(offset)
            slot = 0
            while slot < len(entries) and self.weight(entries[slot][1]) <= self.weight(key):
                slot += 1
            path.append((offset, slot))
            if children[0] == 0:
                break
            offset = children[slot]
        # The entry goes in with the page right of it (0 in a leaf); a split sends its middle
        # entry up with the new page on its right.
        entry, right = (recno, key), 0
        while path:
            offset, slot = path.pop()
            children, entries = self.touch(offset)
            entries.insert(slot, entry)
            children.insert(slot + 1, right)
            if len(entries) <= self.most:
                return
            middle = self.half
            right = self.allocate()
            self.pages[right] = [children[middle + 1:], entries[middle + 1:]]
            entry = entries[middle]
            self.pages[offset] = [children[:middle + 1], entries[:middle]]
        root = self.allocate()
        self.pages[root] = [[self.root, right], [entry]]
        self.root = root

    def find(self, offset, key, recno, path):
        """The path to the entry (key, recno) below offset, or None."""
        children, entries = self.node(offset)
        leaf = children[0] == 0
        for slot, (r, k) in enumerate(entries):
            below = self.weight(key) < self.weight(k)
            if below or k == key:
                if not leaf:
                    found = self.find(children[slot], key, recno, path + [(offset, slot)])
                    if found:
                        return found
                if below:
                    return None
                if r == recno:
                    return path + [(offset, slot)]
        if not leaf:
            return self.find(children[len(entries)], key, recno, path + [(offset, len(entries))])
        return None

    def remove(self, key, recno):
        path = self.find(self.root, key, recno, [])
        if path is None:
            raise RuntimeError('no key for record %d in the index' % recno)
        offset, slot = path[-1]
        children, entries = self.touch(offset)
        if children[0] == 0:
            entries.pop(slot)
            children.pop()
        else:
            # An inner key gives way to the last key of its left subtree, which leaves a leaf.
            below = children[slot]
            while True:
                below_children, below_entries = self.node(below)
                path.append((below, len(below_entries)))
                if below_children[0] == 0:
                    break
                below = below_children[-1]
            leaf_children, leaf_entries = self.touch(below)
            entries[slot] = leaf_entries.pop()
            leaf_children.pop()
        self.rebalance(path)

    def rebalance(self, path):
        for depth in range(len(path) - 1, 0, -1):
            offset = path[depth][0]
            children, entries = self.node(offset)
            if len(entries) >= self.half:
                return
            parent_offset, j = path[depth - 1]
            parent_children, parent_entries = self.touch(parent_offset)
            self.touch(offset)
            left = parent_children[j - 1] if j > 0 else None
            right = parent_children[j + 1] if j < len(parent_entries) else None
            if left is not None and len(self.node(left)[1]) > self.half:
                left_children, left_entries = self.touch(left)
                entries.insert(0, parent_entries[j - 1])
                children.insert(0, left_children.pop())
                parent_entries[j - 1] = left_entries.pop()
                return
            if right is not None and len(self.node(right)[1]) > self.half:
                right_children, right_entries = self.touch(right)
                entries.append(parent_entries[j])
                children.append(right_children.pop(0))
                parent_entries[j] = right_entries.pop(0)
                return
            at = j - 1 if left is not None else j
            kept, gone = parent_children[at], parent_children[at + 1]
            kept_children, kept_entries = self.touch(kept)
            gone_children, gone_entries = self.node(gone)
            kept_entries.append(parent_entries.pop(at))
            kept_entries.extend(gone_entries)
            kept_children.extend(gone_children)
            parent_children.pop(at + 1)
            self.release(gone)
        root_children, root_entries = self.node(self.root)
        if not root_entries and root_children[0] != 0:
            old = self.root
            self.root = root_children[0]
            self.release(old)


def status(path, line):
    if path:
        with open(path, 'a') as out:
            out.write(line + '\n')


def edit(table, indexes, recno, assignments, pause, status_file):
    lock(table.fd, LOCK_BASE + recno)
    record = table.read(recno)
    old = [index.key(record) for index in indexes]
    table.set(record, assignments, recno)
    table.write(recno, record)
    status(status_file, 'written %d' % recno)
    time.sleep(pause)
    for index, old_key in zip(indexes, old):
        new_key = index.key(record)
        if new_key == old_key:
            continue
        index.begin()
        index.remove(old_key, recno)
        index.insert(new_key, recno)
        index.end()
    unlock(table.fd, LOCK_BASE + recno)
    status(status_file, 'done %d' % recno)


def append(table, indexes, assignments, pause, status_file):
    lock(table.fd, LOCK_BASE)
    recno = table.count() + 1
    lock(table.fd, LOCK_BASE + recno)
    record = bytearray(b' ' * table.record_length)
    table.set(record, assignments, recno)
    os.pwrite(table.fd, bytes(record) + b'\x1a', table.place(recno))
    os.pwrite(table.fd, struct.pack('<I', recno), 4)
    unlock(table.fd, LOCK_BASE)
    status(status_file, 'written %d' % recno)
    time.sleep(pause)
    for index in indexes:
        index.begin()
        index.insert(index.key(record), recno)
        index.end()
    unlock(table.fd, LOCK_BASE + recno)
    status(status_file, 'done %d' % recno)


def main(arguments):
    operation, table_path = arguments[0], arguments[1]
    options = {'--index': [], '--set': []}
    at = 2
    while at < len(arguments):
        name, value = arguments[at], arguments[at + 1]
        if name in options:
            options[name].append(value)
        else:
            options[name] = value
        at += 2
    table = Table(table_path)
    indexes = [Index(*named.rsplit(':', 1), table) for named in options['--index']]
    assignments = [tuple(a.split('=', 1)) for a in options['--set']]
    pause = int(options.get('--pause', '0')) / 1000
    status_file = options.get('--status')
    status(status_file, 'started')
    edits = appends = 0
    if operation == 'edit':
        edit(table, indexes, int(options['--record']), assignments, pause, status_file)
        edits = 1
    elif operation == 'append':
        append(table, indexes, assignments, pause, status_file)
        appends = 1
    else:
        span, _, step = options.get('--records', '1-%d' % table.count()).partition('/')
        first, last = map(int, span.split('-'))
        recno, step = first, int(step or '1')
        while not os.path.exists(options['--stop']):
            if (edits + appends) % 4 == 3:
                append(table, indexes, assignments, pause, status_file)
                appends += 1
            else:
                edit(table, indexes, recno, assignments, pause, status_file)
                edits += 1
                recno = first if recno + step > last else recno + step
    status(status_file, 'ended %d %d' % (edits, appends))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
