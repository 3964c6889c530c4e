#!/usr/bin/python3
"""WebKit, the engine of every browser on an iPhone, against the running program: WebKitGTK in a
window of a phone's size on the current display loads the remote-control page, checks how its
seven button pictures load and stand and that the home-screen icons are pictures of 180 x 180,
presses play/pause through the page's own handler and waits for the frame to show the PC's name;
takes a screenshot and writes what it saw as JSON to the result file (the same fields as
press_play.mjs).

    /usr/bin/python3 press_play_webkit.py <port> <result file> <screenshot file>

Needs Debian's gir1.2-webkit2-4.1, python3-gi and python3-gi-cairo (the screenshot), hence
Debian's own Python.
"""

import json
import os
import sys
import time

import gi

gi.require_foreign("cairo")
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

PHONE = (412, 915)
HERE = os.path.dirname(os.path.abspath(__file__))
PROBES = open(os.path.join(HERE, "page_probes.js"), encoding="utf-8").read()


class DriverError(Exception):
    pass


def spin_until(what, done, timeout):
    """Runs the main loop until done() gives something other than None, within timeout seconds."""
    deadline = time.monotonic() + timeout
    context = GLib.MainContext.default()
    while True:
        value = done()
        if value is not None:
            return value
        if time.monotonic() >= deadline:
            raise DriverError(f"timed out waiting for {what}")
        if not context.iteration(False):
            time.sleep(0.01)


class Page:
    def __init__(self):
        self.window = Gtk.Window()
        self.window.set_default_size(*PHONE)
        # A context of its own that keeps nothing on disk between runs.
        self.view = WebKit2.WebView.new_with_context(WebKit2.WebContext.new_ephemeral())
        self.window.add(self.view)
        self.window.show_all()
        self.load = None
        self.view.connect("load-changed", self._load_changed)
        self.view.connect("load-failed", self._load_failed)

    def _load_changed(self, _view, event):
        if event == WebKit2.LoadEvent.FINISHED and self.load is None:
            self.load = ""

    def _load_failed(self, _view, _event, uri, error):
        self.load = f"loading {uri} failed: {error.message}"
        return False

    def open(self, url):
        self.view.load_uri(url)
        spin_until("the page to load", lambda: self.load, 30)
        if self.load:
            raise DriverError(self.load)

    def evaluate(self, script, timeout=10):
        """The value of a script as text (None for null), or an error."""
        box = {}

        def finished(view, outcome):
            try:
                value = view.evaluate_javascript_finish(outcome)
                box["value"] = None if value.is_null() or value.is_undefined() else value.to_string()
            except GLib.Error as error:
                box["error"] = error.message

        self.view.evaluate_javascript(script, -1, None, None, None, finished)
        spin_until("a script", lambda: box or None, timeout)
        if "error" in box:
            raise DriverError(f"script failed: {box['error']}")
        return box["value"]

    def poll(self, what, script, timeout):
        """Asks a script every tenth of a second until it gives a value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(script)
            if value is not None:
                return value
            if time.monotonic() >= deadline:
                raise DriverError(f"timed out waiting for {what}")
            pause(0.1)

    def screenshot(self, path):
        box = {}

        def finished(view, outcome):
            try:
                box["surface"] = view.get_snapshot_finish(outcome)
            except GLib.Error as error:
                box["error"] = error.message

        self.view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None, finished)
        spin_until("the screenshot", lambda: box or None, 10)
        if "error" in box:
            raise DriverError(f"screenshot failed: {box['error']}")
        box["surface"].write_to_png(path)


def pause(seconds):
    """Runs the main loop for a while."""
    end = time.monotonic() + seconds
    spin_until("a pause", lambda: True if time.monotonic() >= end else None, seconds + 1)


# The home-screen icons that an iPhone asks for, each loaded as a picture: its size once loaded,
# "failed" when it could not be.
TOUCH_ICONS = """
(() => {
  window.touchIcons = [];
  for (const name of ['apple-touch-icon.png', 'apple-touch-icon-precomposed.png']) {
    const picture = new Image();
    picture.onload = () => window.touchIcons.push(picture.naturalWidth + 'x' + picture.naturalHeight);
    picture.onerror = () => window.touchIcons.push('failed');
    picture.src = '/' + name;
  }
})()
"""


def drive(port, screenshot, result):
    page = Page()
    page.open(f"http://127.0.0.1:{port}/")
    result.update(json.loads(page.evaluate(f"({PROBES}).layout()")))
    result["userAgent"] = page.evaluate("navigator.userAgent")
    page.evaluate("document.querySelector('img[src=\"GFX/pp_0.png\"]').click()")
    result["frameText"] = page.poll("the frame to show the answer", f"({PROBES}).frameText()", 15)
    page.screenshot(screenshot)
    page.evaluate(TOUCH_ICONS)
    result["touchIcons"] = json.loads(page.poll(
        "the home-screen icons", "window.touchIcons.length === 2 ? JSON.stringify(window.touchIcons) : null", 15))


def main(argv):
    port, result_file, screenshot = argv
    result = {"engine": "webkit", "pictures": 0, "rows": [], "frameText": "", "touchIcons": [], "userAgent": "",
              "error": ""}
    try:
        drive(port, screenshot, result)
    except (DriverError, GLib.Error, ValueError) as error:
        result["error"] = str(error)
    # The test process reads the file as soon as it is there: it appears whole.
    with open(result_file + ".part", "w", encoding="utf-8") as file:
        json.dump(result, file, separators=(",", ":"))
    os.replace(result_file + ".part", result_file)
    return 1 if result["error"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
