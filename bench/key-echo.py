"""Key echo latency of an X window: sends a key with XTEST and waits for the window to be drawn
(the X server's DAMAGE report), N times. Prints one latency in milliseconds per line.

Usage: key-echo.py WINDOW_ID COUNT
"""

import sys
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest

window_id = int(sys.argv[1], 0)
count = int(sys.argv[2])

d = display.Display()
d.damage_query_version()
window = d.create_resource_object("window", window_id)
report = window.damage_create(damage.DamageReportNonEmpty)
keycode = d.keysym_to_keycode(XK.string_to_keysym("x"))
notify = d.extension_event.DamageNotify


def drain(timeout):
    """Events until `timeout` seconds pass without one; whether a damage report came."""
    seen = False
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        while d.pending_events():
            event = d.next_event()
            if event.type == notify:
                seen = True
        time.sleep(0.0005)
    return seen


window.set_input_focus(X.RevertToParent, X.CurrentTime)
d.sync()
drain(0.5)
for _ in range(count):
    drain(0.15)  # what was still being drawn
    # Cleared only now: a report ends with the first drawing after a clear, so a paint during the
    # wait above (a blinking caret) would otherwise leave the key's own drawing unreported.
    d.damage_subtract(report)
    d.sync()
    start = time.monotonic()
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    d.sync()
    latency = None
    while time.monotonic() - start < 2:
        if d.pending_events():
            event = d.next_event()
            if event.type == notify:
                latency = (time.monotonic() - start) * 1000
                break
        else:
            time.sleep(0.0002)
    print(f"{latency:.2f}" if latency is not None else "timeout", flush=True)
