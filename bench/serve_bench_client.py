#!/usr/bin/python3
"""The clients of bench/serve_bench.sh: CONTESTANTS threads on 127.0.0.1, each
submitting FILES answer files at random moments of a WINDOW-second window
through the API (HTTP basic; each client's first, untimed request has the
server check its password once). Prints requests per second, the median and
99th percentile milliseconds from sending an upload to its receipt, and how
many receipts are not kept byte for byte (lost).

Usage: serve_bench_client.py PORT CONTEST_FOLDER PASSWORDS.csv WINDOW FILES
Standard library only.
"""
import base64
import csv
import hashlib
import http.client
import io
import json
import os
import pathlib
import random
import statistics
import sys
import threading
import time
import zipfile

port, contest, passwords_file, window, files = (int(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3],
                                                 float(sys.argv[4]), int(sys.argv[5]))
with open(passwords_file, newline="", encoding="utf-8") as opened:
    accounts = [(row["name"], row["password"]) for row in csv.DictReader(opened)]


def request(method, path, auth, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    connection.request(method, path, body=body, headers={"Authorization": auth, "Content-Type": "application/json"})
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def zipped(data):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr("SQROOT.SOL", data)
    return base64.b64encode(buffer.getvalue()).decode()


times, receipts, failures = [], [], []
lock = threading.Lock()
ready = threading.Barrier(len(accounts) + 1)
start_at = [0.0]


def contestant(name, password):
    auth = "Basic " + base64.b64encode(f"{name}:{password}".encode()).decode()
    status, _ = request("GET", "/api/contests/c", auth)
    if status != 200:
        with lock:
            failures.append(f"{name}: sign-in {status}")
    ready.wait()
    moments = sorted(random.uniform(0, window) for _ in range(files))
    for k, moment in enumerate(moments):
        delay = start_at[0] + moment - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        data = (f"{name} {k}\r\n" + "1.41421356237309504880\r\n" * 40).encode()
        body = json.dumps({"problem_id": ("sqroot", "details", "abc")[k % 3], "files": [{"data": zipped(data)}]})
        began = time.monotonic()
        try:
            status, answer = request("POST", "/api/contests/c/submissions", auth, body)
        except OSError as error:
            status, answer = 0, str(error).encode()
        took = time.monotonic() - began
        with lock:
            if status == 201:
                times.append(took)
                receipts.append((json.loads(answer), hashlib.sha256(data).hexdigest()))
            else:
                failures.append(f"{name}: {status} {answer[:100]!r}")


threads = [threading.Thread(target=contestant, args=account) for account in accounts]
for thread in threads:
    thread.start()
ready.wait()
start_at[0] = time.monotonic()
for thread in threads:
    thread.join()
elapsed = time.monotonic() - start_at[0]

lost = len(failures)
for made, digest in receipts:
    kept = contest / "submissions" / made["team_id"] / made["problem_id"] / made["id"]
    if not kept.is_file() or hashlib.sha256(kept.read_bytes()).hexdigest() != digest or made["sha256"] != digest:
        lost += 1
times.sort()
p99 = times[max(0, int(len(times) * 0.99) - 1)] if times else float("nan")
print(f"uploads with a receipt: {len(receipts)} of {len(accounts) * files} in {elapsed:.1f} s "
      f"({len(receipts) / elapsed:.1f} requests/s)")
median = statistics.median(times) if times else float("nan")
print(f"time to a receipt: median {median * 1000:.1f} ms, "
      f"99th percentile {p99 * 1000:.1f} ms (goal: under 100 ms)")
print(f"lost: {lost}")
for failure in failures[:10]:
    print("  refused:", failure)
sys.exit(0 if lost == 0 else 1)
