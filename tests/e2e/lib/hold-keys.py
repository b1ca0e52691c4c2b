#!/usr/bin/python3
# Another program that holds Ctrl+Alt+Space on the whole display, as some desktops' own tools do:
# it takes the combination and keeps it until it is ended. Prints "held" once it has it.
import ctypes
import signal
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                       ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
CONTROL, MOD1, ASYNC, SPACE = 4, 8, 1, 0x20
x.XGrabKey(display, x.XKeysymToKeycode(display, SPACE), CONTROL | MOD1,
           x.XDefaultRootWindow(display), 0, ASYNC, ASYNC)
x.XSync(display, 0)
print("held", flush=True)
signal.sigwait([signal.SIGTERM, signal.SIGINT])
