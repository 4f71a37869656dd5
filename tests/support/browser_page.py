#!/usr/bin/python3
"""Drives one page of a running headless Chromium through its DevTools socket.

Arguments: the browser's DevTools address (ws://...), the page to open, a JavaScript expression
and the scripts to load into the page one after the other. Prints one JSON object: "errors" (the
exceptions and console errors the page reported) and "value" (the expression's value, made JSON
in the page after the scripts have run), or "failed" when the page could not be driven. With
BROWSER_PAGE_SCREENSHOT set, a PNG of the page is written to that path at the end; with
BROWSER_PAGE_VIEWPORT ("1280x800") the page is laid out at that size.
"""
import base64
import json
import os
import sys

import websocket


def main():
    browser, page, expression, scripts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    # A bound for liveness only: a scenario that waits long on a loaded host sends no message
    # meanwhile.
    ws = websocket.create_connection(browser, timeout=600, suppress_origin=True)
    counter = [0]
    errors = []
    events = []

    def note(message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            text = d.get("exception", {}).get("description") or d.get("text", "exception")
            errors.append("%s (%s:%s)" % (text, d.get("url", ""), d.get("lineNumber", "")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            errors.append(" ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            # The browser asks for a site icon of its own accord; the pages under test have none.
            if not params["entry"].get("url", "").endswith("/favicon.ico"):
                errors.append("%s %s" % (params["entry"].get("text", "log error"), params["entry"].get("url", "")))
        elif method:
            events.append(message)

    def call(method, params=None, session=None):
        counter[0] += 1
        message = {"id": counter[0], "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        ws.send(json.dumps(message))
        while True:
            answer = json.loads(ws.recv())
            if answer.get("id") == counter[0]:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            note(answer)

    def wait_for(method, session):
        for i, m in enumerate(events):
            if m.get("method") == method and m.get("sessionId") == session:
                del events[i]
                return
        while True:
            message = json.loads(ws.recv())
            if message.get("method") == method and message.get("sessionId") == session:
                return
            note(message)

    target = call("Target.createTarget", {"url": "about:blank"})["targetId"]
    try:
        session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page"):
            call(domain + ".enable", None, session)
        viewport = os.environ.get("BROWSER_PAGE_VIEWPORT")
        if viewport:
            width, height = (int(v) for v in viewport.split("x"))
            call("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session)
        call("Page.navigate", {"url": page}, session)
        wait_for("Page.loadEventFired", session)
        loader = (
            "(async () => {\n"
            "  for (const src of %s) {\n"
            "    await new Promise((ok, bad) => {\n"
            "      const s = document.createElement('script');\n"
            "      s.src = src; s.onload = ok; s.onerror = () => bad(new Error('cannot load ' + src));\n"
            "      document.head.appendChild(s);\n"
            "    });\n"
            "  }\n"
            "  return JSON.stringify(%s);\n"
            "})()" % (json.dumps(scripts), expression)
        )
        result = call("Runtime.evaluate", {"expression": loader, "awaitPromise": True, "returnByValue": True},
                      session)
        if "exceptionDetails" in result:
            d = result["exceptionDetails"]
            errors.append(d.get("exception", {}).get("description") or d.get("text", "exception"))
            value = None
        else:
            value = result.get("result", {}).get("value")
        shot = os.environ.get("BROWSER_PAGE_SCREENSHOT")
        if shot:
            picture = call("Page.captureScreenshot", {"format": "png"}, session)["data"]
            with open(shot, "wb") as f:
                f.write(base64.b64decode(picture))
        print(json.dumps({"errors": errors, "value": value}))
    finally:
        call("Target.closeTarget", {"targetId": target})
        ws.close()


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # reported to the test, which fails with it
        print(json.dumps({"failed": repr(e)}))
