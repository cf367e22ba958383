#!/usr/bin/python3
"""Loads a standings page in headless Chromium and reports what a reader meets.

Usage: page_in_browser.py PAGE OUT_FOLDER [--click N]... [--load-only]

Drives Chromium over the DevTools protocol on a pipe (--remote-debugging-pipe:
commands on fd 3, replies on fd 4, each a JSON text ended by a NUL byte), so
the clicks are real mouse events at a header's place on the screen. Prints
one JSON object: the table's rows once the page has loaded and after each
click on header N (0: the first column), the page's title, the value of
window.pwned (which the test's hostile names would set if they ran), every
dialog and uncaught exception, the elements that carry an on... attribute,
the count of script elements, each contestant link with the heading of the
protocol it leads to, each protocol's program runs and compile logs (their
text, and whether a log is unfolded), the charts' counts, and the milliseconds from the start
of loading to the scripts done. --load-only: the rows, the title and that time
alone (for the benchmark of a large page). Writes page.pdf (print to PDF, A4, no header
or footer) and screenshot.png into OUT_FOLDER, and uses a fresh browser
profile there.

Standard library only: it runs with Debian's /usr/bin/python3.
"""
import base64
import fcntl
import json
import os
import pathlib
import select
import shutil
import sys
import time

CHROMIUM = "/usr/bin/chromium"
TIMEOUT_SECONDS = 90


class Browser:
    def __init__(self, out_folder):
        command_read, self.command_write = os.pipe()
        self.reply_read, reply_write = os.pipe()
        profile = os.path.join(out_folder, "profile")
        arguments = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile, "--remote-debugging-pipe", "--hide-scrollbars",
                     "--allow-file-access-from-files"]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        log = os.open(os.path.join(out_folder, "chromium.log"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                # Out of the way first, so that placing them on 3 and 4 cannot
                # overwrite one with the other.
                high_command = fcntl.fcntl(command_read, fcntl.F_DUPFD, 100)
                high_reply = fcntl.fcntl(reply_write, fcntl.F_DUPFD, 100)
                os.dup2(high_command, 3)
                os.dup2(high_reply, 4)
                null = os.open(os.devnull, os.O_RDONLY)
                os.dup2(null, 0)
                os.dup2(log, 1)
                os.dup2(log, 2)
                os.setsid()
                os.execv(CHROMIUM, arguments)
            finally:
                os._exit(127)
        os.close(command_read)
        os.close(reply_write)
        os.close(log)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.dialogs = []
        self.exceptions = []
        self.session = None
        self.deadline = time.monotonic() + TIMEOUT_SECONDS

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except Exception:
            pass
        os.close(self.command_write)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return
            time.sleep(0.05)
        os.killpg(self.pid, 9)
        os.waitpid(self.pid, 0)

    def read_message(self):
        while b"\0" not in self.buffer:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("chromium did not answer in time")
            ready, _, _ = select.select([self.reply_read], [], [], left)
            if ready:
                chunk = os.read(self.reply_read, 1 << 16)
                if not chunk:
                    raise EOFError("chromium closed its pipe")
                self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def handle_event(self, message):
        method = message["method"]
        if method == "Page.javascriptDialogOpening":
            self.dialogs.append(message["params"].get("message", ""))
            self.post("Page.handleJavaScriptDialog", {"accept": True})
        elif method == "Runtime.exceptionThrown":
            self.exceptions.append(message["params"]["exceptionDetails"].get("text", ""))
        self.events.append(method)

    def post(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.command_write, json.dumps(message).encode() + b"\0")
        return self.next_id

    def send(self, method, params=None, session=True):
        wanted = self.post(method, params, session)
        while True:
            message = self.read_message()
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.handle_event(message)

    def wait_for_event(self, method):
        while method not in self.events:
            message = self.read_message()
            if "method" in message:
                self.handle_event(message)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("evaluation failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def click_at(self, x, y):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def move_to(self, x, y):
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})


ROWS = """JSON.stringify(Array.from(document.querySelectorAll('#standings-table tbody tr'),
    row => Array.from(row.cells, cell => cell.textContent)))"""

CENTRE = """(function (element) { element.scrollIntoView({block: 'center'});
    const box = element.getBoundingClientRect();
    return JSON.stringify([box.left + box.width / 2, box.top + box.height / 2]); })(%s)"""

FINDINGS = """JSON.stringify({
  title: document.title,
  pwned: typeof window.pwned === 'undefined' ? null : String(window.pwned),
  handlers: Array.from(document.querySelectorAll('*')).filter(element =>
      Array.from(element.attributes).some(attribute => attribute.name.toLowerCase().startsWith('on')))
      .map(element => element.outerHTML.slice(0, 200)),
  scripts: document.scripts.length,
  links: Array.from(document.querySelectorAll('#standings-table tbody a'), link => {
      const target = document.getElementById(decodeURIComponent(link.hash.slice(1)));
      const heading = target && target.querySelector('h2');
      return {name: link.textContent, target: heading ? heading.textContent : null};
  }),
  protocols: Array.from(document.querySelectorAll('.protocol'), section => ({
      runs: Array.from(section.querySelectorAll('.run'), run => run.textContent),
      checkers: Array.from(section.querySelectorAll('.checker'), checker => checker.textContent),
      logs: Array.from(section.querySelectorAll('details'), log => ({
          open: log.open, summary: log.querySelector('summary').textContent,
          text: log.querySelector('pre').textContent}))
  })),
  charts: Array.from(document.querySelectorAll('#charts svg'), chart =>
      Array.from(chart.querySelectorAll('g'), bar => Number(bar.querySelector('text').textContent))),
  loadMs: performance.getEntriesByType('navigation')[0].loadEventEnd
})"""


def main():
    page = pathlib.Path(sys.argv[1]).resolve()
    out_folder = sys.argv[2]
    clicks = [int(sys.argv[k + 1]) for k in range(3, len(sys.argv)) if sys.argv[k] == "--click"]
    load_only = "--load-only" in sys.argv[3:]
    browser = Browser(out_folder)
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.enable")
        browser.send("Runtime.enable")
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        browser.send("Page.navigate", {"url": page.as_uri()})
        browser.wait_for_event("Page.loadEventFired")

        report = {"initial": json.loads(browser.evaluate(ROWS)), "after_clicks": []}
        if load_only:
            report["title"] = browser.evaluate("document.title")
            report["loadMs"] = browser.evaluate("performance.getEntriesByType('navigation')[0].loadEventEnd")
            print(json.dumps(report, ensure_ascii=False))
            return
        shot = browser.send("Page.captureScreenshot", {"format": "png"})["data"]
        pathlib.Path(out_folder, "screenshot.png").write_bytes(base64.b64decode(shot))

        for column in clicks:
            x, y = json.loads(browser.evaluate(CENTRE % (
                "document.querySelectorAll('#standings-table thead th')[%d]" % column)))
            browser.click_at(x, y)
            report["after_clicks"].append(json.loads(browser.evaluate(ROWS)))

        # The mouse over every name and protocol heading: an attribute slipped
        # in through a name (onmouseover) would run now.
        count = browser.evaluate("document.querySelectorAll('#standings-table tbody a, .protocol h2').length")
        for k in range(count):
            x, y = json.loads(browser.evaluate(CENTRE % (
                "document.querySelectorAll('#standings-table tbody a, .protocol h2')[%d]" % k)))
            browser.move_to(x, y)

        report.update(json.loads(browser.evaluate(FINDINGS)))
        pdf = browser.send("Page.printToPDF", {"printBackground": True, "displayHeaderFooter": False,
                                               "paperWidth": 8.27, "paperHeight": 11.69})["data"]
        pathlib.Path(out_folder, "page.pdf").write_bytes(base64.b64decode(pdf))
        report["dialogs"] = browser.dialogs
        report["exceptions"] = browser.exceptions
        print(json.dumps(report, ensure_ascii=False))
    finally:
        browser.close()
        shutil.rmtree(os.path.join(out_folder, "profile"), ignore_errors=True)


if __name__ == "__main__":
    main()
