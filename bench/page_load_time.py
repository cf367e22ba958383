#!/usr/bin/python3
"""Milliseconds from the start of a page's loading to its scripts done.

Usage: page_load_time.py PAGE OUT_FOLDER

Loads PAGE in headless Chromium (the browser driver of the page's tests, on a
fresh profile in OUT_FOLDER) and prints the navigation's loadEventEnd: the
load event has run, and with it every inline script before it.
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "jury" / "tests"))
from page_in_browser import Browser  # noqa: E402


def main():
    page = pathlib.Path(sys.argv[1]).resolve()
    browser = Browser(sys.argv[2])
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.enable")
        browser.send("Page.navigate", {"url": page.as_uri()})
        browser.wait_for_event("Page.loadEventFired")
        print(json.loads(browser.evaluate(
            "JSON.stringify(performance.getEntriesByType('navigation')[0].loadEventEnd)")))
    finally:
        browser.close()


if __name__ == "__main__":
    main()
