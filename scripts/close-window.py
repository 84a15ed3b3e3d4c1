#!/usr/bin/python3
"""Starts a program on the X display of $DISPLAY, waits until it shows a window, closes that
window as a window manager does (WM_DELETE_WINDOW) and exits with the program's exit code;
1 when no window shows within 30 s, the program does not end within 10 s of the close, or the X
server reported an error other than a window that closed meanwhile."""
import ctypes
import subprocess
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                   ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XGetWindowProperty.restype = ctypes.c_int
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
x11.XGetWindowAttributes.restype = ctypes.c_int
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(WindowAttributes)]


class ErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


BAD_WINDOW = 3
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
x11.XSetErrorHandler.restype = ctypes.c_void_p
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x_errors = []


def on_x_error(_display, event):
    """Instead of Xlib's default handler, which ends the script: a window that closed between
    the listing and a question about it (BadWindow) counts as not shown; any other error is
    reported and fails the script."""
    if event.contents.error_code != BAD_WINDOW:
        x_errors.append("X-Fehler %d bei Anfrage %d" % (event.contents.error_code,
                                                        event.contents.request_code))
    return 0


on_x_error_handler = ERROR_HANDLER(on_x_error)  # kept alive while Xlib may call it


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def window_of(display, root, pid, pid_atom):
    """A top-level window of pid that is shown, or None."""
    parent, root_out = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, root, ctypes.byref(root_out), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    found = None
    for i in range(count.value):
        window = children[i]
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = x11.XGetWindowProperty(display, window, pid_atom, 0, 1, 0, 0,
                                        ctypes.byref(kind), ctypes.byref(fmt),
                                        ctypes.byref(items), ctypes.byref(after),
                                        ctypes.byref(data))
        owner = None
        if status == 0 and items.value:
            owner = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        if status == 0 and data:
            x11.XFree(data)
        attributes = WindowAttributes()
        shown = x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) != 0
        if owner == pid and shown and attributes.map_state == IS_VIEWABLE:
            found = window
    if children:
        x11.XFree(children)
    return found


def main():
    program = subprocess.Popen(sys.argv[1:])
    x11.XSetErrorHandler(on_x_error_handler)
    display = x11.XOpenDisplay(None)
    root = x11.XDefaultRootWindow(display)
    pid_atom = x11.XInternAtom(display, b"_NET_WM_PID", 0)
    deadline = time.monotonic() + 30
    window = None
    while window is None and time.monotonic() < deadline and program.poll() is None:
        time.sleep(0.2)
        window = window_of(display, root, program.pid, pid_atom)
    if window is None:
        print("Das Programm hat kein Fenster gezeigt.", file=sys.stderr)
        program.kill()
        return 1
    time.sleep(0.5)
    message = ClientMessage()
    message.type = 33  # ClientMessage
    message.window = window
    message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    message.format = 32
    message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(message))
    x11.XSync(display, 0)
    try:
        code = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        print("Das Programm endete nicht, als sein Fenster geschlossen wurde.", file=sys.stderr)
        program.kill()
        return 1
    for error in x_errors:
        print(error, file=sys.stderr)
    return 1 if x_errors else code


if __name__ == "__main__":
    sys.exit(main())
