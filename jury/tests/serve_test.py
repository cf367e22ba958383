#!/usr/bin/python3
"""jury accounts and jury serve end to end: the built jury in a scratch
contest folder, real HTTP clients on 127.0.0.1.

Usage: serve_test.py JURY EXAMPLES_DIR [unittest arguments, such as a class name]

Standard library only (Debian's /usr/bin/python3).
"""
import base64
import hashlib
import http.client
import io
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zipfile

JURY = sys.argv[1] if len(sys.argv) > 1 else ""
EXAMPLES = sys.argv[2] if len(sys.argv) > 2 else ""
SAFE_ALPHABET = set("23456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def zipped(name, data):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr(name, data)
    return base64.b64encode(buffer.getvalue()).decode()


class Contest:
    """A scratch copy of the example contest with its accounts."""

    def __init__(self, toml_extra="", programs=False):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="jury-serve-"))
        self.contest = self.folder / "c"
        shutil.copytree(pathlib.Path(EXAMPLES) / "contest", self.contest)
        shutil.rmtree(self.contest / "room")
        (self.contest / "room").mkdir()
        # The example's appeals name its own contestants, who are not in this room.
        (self.contest / "appeals.toml").unlink(missing_ok=True)
        toml = (self.contest / "contest.toml").read_text()
        if programs:
            toml += '\nsubmissions = "programs"\n'
        (self.contest / "contest.toml").write_text(toml + "\n" + toml_extra + "\n")
        self.passwords = {}
        self.server = None

    def accounts(self, *arguments, check=True):
        run = subprocess.run([JURY, "accounts", str(self.contest), *arguments], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, timeout=120)
        if check and run.returncode != 0:
            raise AssertionError(f"jury accounts {arguments}: {run.returncode} {run.stderr}")
        for line in run.stdout.splitlines():
            if "\t" in line and len(line.split("\t")) == 2:
                name, password = line.split("\t")
                self.passwords[name] = password
        return run

    def start(self, *options, wait=True):
        self.port = free_port()
        self.server = subprocess.Popen([JURY, "serve", str(self.contest), "--listen", f"127.0.0.1:{self.port}", *options],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                       text=True)
        if wait:
            deadline = time.time() + 30
            while time.time() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                    return self.server
                except OSError:
                    if self.server.poll() is not None:
                        raise AssertionError("jury serve ended: " + self.server.stderr.read())
                    time.sleep(0.05)
            raise AssertionError("jury serve did not start listening")
        return self.server

    def stop(self):
        if self.server and self.server.poll() is None:
            self.server.send_signal(signal.SIGTERM)
            try:
                self.server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        code = self.server.returncode if self.server else None
        if self.server:
            self.server.stdout.close()
            self.server.stderr.close()
        self.server = None
        return code

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def request(self, method, path, body=None, headers=None, user=None, cookie=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        headers = dict(headers or {})
        if user:
            token = base64.b64encode(f"{user}:{self.passwords[user]}".encode()).decode()
            headers["Authorization"] = "Basic " + token
        if cookie:
            headers["Cookie"] = cookie
        if isinstance(body, str):
            body = body.encode()
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, dict((k.lower(), v) for k, v in response.getheaders()), data

    def api(self, method, tail, user, payload=None):
        body = json.dumps(payload) if payload is not None else None
        status, headers, data = self.request(method, "/api/contests/c" + tail, body, {"Content-Type": "application/json"},
                                             user=user)
        is_json = headers.get("content-type", "").startswith("application/json")
        return status, headers, json.loads(data) if is_json else data

    def submit(self, user, problem, data, name="SQROOT.SOL", language=None):
        payload = {"problem_id": problem, "files": [{"data": zipped(name, data)}]}
        if language:
            payload["language_id"] = language
        return self.api("POST", "/submissions", user, payload)

    def login(self, user, password=None):
        """The session cookie and the page's CSRF token."""
        body = urllib.parse.urlencode({"name": user, "password": password or self.passwords[user]})
        status, headers, _ = self.request("POST", "/login", body, {"Content-Type": "application/x-www-form-urlencoded"})
        if status != 303:
            return None, None
        cookie = headers["set-cookie"].split(";")[0]
        _, _, page = self.request("GET", "/", cookie=cookie)
        csrf = re.search(rb'name="csrf" value="([0-9a-f]+)"', page)
        return cookie, csrf.group(1).decode() if csrf else None

    def upload_page(self, cookie, csrf, task, name, data):
        """The page's upload as its script sends it: the file as the body."""
        headers = {"Content-Type": "application/octet-stream", "X-File-Name": urllib.parse.quote(name)}
        if csrf is not None:
            headers["X-CSRF-Token"] = csrf
        return self.request("POST", "/upload/" + urllib.parse.quote(task), data, headers, cookie=cookie)


class ServeCase(unittest.TestCase):
    toml_extra = ""
    programs = False
    names = ("anna", "bohdan")

    def setUp(self):
        self.c = Contest(self.toml_extra, self.programs)
        self.addCleanup(self.c.remove)
        self.c.accounts("add", *self.names)
        self.c.accounts("add", "judge", "--jury")

    def receipts_of(self, user):
        status, _, listed = self.c.api("GET", "/submissions", user)
        self.assertEqual(status, 200)
        return listed


class Accounts(ServeCase):
    def test_passwords_shown_once_and_kept_only_as_hashes(self):
        csv_file = self.c.folder / "more.csv"
        slips = self.c.folder / "slips.html"
        imported = self.c.folder / "import.csv"
        imported.write_text('name,full name\r\nolena,"Олена Іваненко"\r\nтарас,Тарас <Шевченко>\r\n', encoding="utf-8")
        self.c.accounts("import", str(imported), "--csv", str(csv_file), "--slips", str(slips),
                        "--address", "http://10.0.0.1:8080/")
        self.assertTrue((self.c.contest / "room" / "тарас").is_dir())
        for name in ("anna", "olena", "тарас", "judge"):
            password = self.c.passwords[name]
            self.assertEqual(len(password), 12)
            self.assertTrue(set(password) <= SAFE_ALPHABET, password)
        self.assertIn(self.c.passwords["olena"], csv_file.read_text())
        page = slips.read_text()
        self.assertIn(self.c.passwords["тарас"], page)
        self.assertIn("Тарас &lt;Шевченко&gt;", page)
        self.assertIn("Зразкова олімпіада", page)
        self.assertIn("http://10.0.0.1:8080/", page)

        old = self.c.passwords["anna"]
        self.c.accounts("reset", "anna")
        self.assertNotEqual(old, self.c.passwords["anna"])
        self.c.start()
        self.assertEqual(self.c.login("anna", old), (None, None))
        self.assertIsNotNone(self.c.login("anna")[0])
        self.c.stop()

        listed = self.c.accounts("list").stdout
        self.assertIn("judge\tжурі", listed)
        # No password anywhere on disk but in the files asked for.
        for path in self.c.contest.rglob("*"):
            if path.is_file():
                data = path.read_bytes()
                for name, password in self.c.passwords.items():
                    self.assertNotIn(password.encode(), data, f"{name}'s password in {path}")
                self.assertNotIn(old.encode(), data)
        self.assertNotIn(self.c.passwords["anna"], listed)

    def test_refused_names_and_duplicates_add_nothing(self):
        for arguments in (["add", "a/b"], ["add", ".hidden"], ["add", "a:b"], ["add", "x\x1by"], ["add", "anna"],
                          ["add", "new", "new"], ["reset", "nobody"], ["list", "extra"]):
            run = self.c.accounts(*arguments, check=False)
            self.assertEqual(run.returncode, 2, arguments)
            self.assertTrue(run.stderr.strip(), arguments)
        self.assertNotIn("new", self.c.accounts("list").stdout)


class Uploads(ServeCase):
    def setUp(self):
        super().setUp()
        self.c.start("--max-size", "1000")

    def test_api_receipt_is_kept_and_the_latest_is_in_the_room(self):
        first = b"1 2\r\n"
        status, headers, made = self.c.submit("anna", "sqroot", first, name="mine.txt")
        self.assertEqual(status, 201, made)
        self.assertEqual(headers["location"], "/api/contests/c/submissions/" + made["id"])
        self.assertEqual(made["problem_id"], "sqroot")
        self.assertEqual(made["team_id"], "anna")
        self.assertEqual(made["sha256"], hashlib.sha256(first).hexdigest())
        self.assertEqual(made["files"][0]["mime"], "application/zip")
        kept = self.c.contest / "submissions" / "anna" / "sqroot" / made["id"]
        self.assertEqual(kept.read_bytes(), first)
        self.assertEqual((self.c.contest / "room" / "anna" / "SQROOT.SOL").read_bytes(), first)

        second = b"3 4\r\n"
        status, _, again = self.c.submit("anna", "sqroot", second)
        self.assertEqual(status, 201)
        self.assertGreater(int(again["id"]), int(made["id"]))
        self.assertEqual((self.c.contest / "room" / "anna" / "SQROOT.SOL").read_bytes(), second)
        self.assertEqual(kept.read_bytes(), first)
        self.assertEqual([s["id"] for s in self.receipts_of("anna")], [made["id"], again["id"]])

        status, headers, archive = self.c.request("GET", f"/api/contests/c/submissions/{made['id']}/files", user="anna")
        self.assertEqual(status, 200)
        with zipfile.ZipFile(io.BytesIO(archive)) as opened:
            self.assertEqual([opened.read(n) for n in opened.namelist()], [first])
        for tail in ("", "/problems", "/teams"):
            self.assertEqual(self.c.api("GET", tail, "anna")[0], 200, tail)
        self.assertEqual([p["id"] for p in self.c.api("GET", "/problems", "anna")[2]], ["sqroot", "details", "abc"])

    def test_page_upload_gives_a_receipt(self):
        cookie, csrf = self.c.login("bohdan")
        data = b"0\r\n"
        status, headers, receipt = self.c.upload_page(cookie, csrf, "abc", "моя відповідь+1.txt", data)
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/plain"))
        receipt = receipt.decode()
        self.assertIn(hashlib.sha256(data).hexdigest()[:12], receipt)
        self.assertIn("№ 1", receipt)
        self.assertIn("3 байтів", receipt)
        self.assertIn("моя відповідь+1.txt", self.c.request("GET", "/", cookie=cookie)[2].decode())
        self.assertEqual((self.c.contest / "room" / "bohdan" / "ABC.SOL").read_bytes(), data)

    def test_refusals_store_nothing(self):
        cookie, csrf = self.c.login("anna")
        cases = [("sqroot", b"", 400), ("nosuch", b"1\r\n", 404), ("sqroot", b"x" * 1001, 413)]
        for task, data, status in cases:
            got, _, made = self.c.submit("anna", task, data)
            self.assertEqual(got, status, (task, made))
            self.assertTrue(made["message"])
            got, _, said = self.c.upload_page(cookie, csrf, task, "f", data)
            self.assertEqual(got, status, task)
            self.assertIn("не збережено", said.decode())
        # A form's multipart body is not a file: the page's script sends the file itself.
        got, _, _ = self.c.request("POST", "/upload/sqroot", b"--x\r\n\r\n1\r\n--x--\r\n",
                                   {"Content-Type": "multipart/form-data; boundary=x", "X-CSRF-Token": csrf},
                                   cookie=cookie)
        self.assertEqual(got, 415)
        # A body far over the limit is refused before it is read.
        got, _, _ = self.c.submit("anna", "sqroot", os.urandom(200000))
        self.assertEqual(got, 413)
        got, _, made = self.c.api("POST", "/submissions", "anna", {"problem_id": "sqroot", "files": [{"data": "@@"}]})
        self.assertEqual(got, 400)
        self.assertEqual(self.receipts_of("anna"), [])
        self.assertFalse((self.c.contest / "submissions").exists())
        self.assertEqual(list((self.c.contest / "room" / "anna").iterdir()), [])


class Times(ServeCase):
    def test_before_start_and_after_end(self):
        for extra, word in (('start = 2099-01-01T09:00:00+02:00\nduration = 60', "не почалося"),
                            ('start = 2001-01-01T09:00:00+02:00\nend = 2001-01-01T12:00:00+02:00', "закінчилося")):
            toml = self.c.contest / "contest.toml"
            original = toml.read_text()
            toml.write_text(original + extra + "\n")
            self.c.start()
            status, _, made = self.c.submit("anna", "sqroot", b"1\r\n")
            self.assertEqual(status, 403)
            self.assertIn(word, made["message"])
            cookie, csrf = self.c.login("anna")
            status, _, page = self.c.upload_page(cookie, csrf, "sqroot", "f", b"1\r\n")
            self.assertEqual(status, 403)
            self.assertIn(word, page.decode())
            self.assertEqual(self.c.stop(), 0)
            toml.write_text(original)
        self.assertFalse((self.c.contest / "submissions").exists())


class Programs(ServeCase):
    programs = True

    def test_a_program_replaces_the_other_language_and_is_limited_to_64_KiB(self):
        self.c.start()
        status, _, made = self.c.submit("anna", "sqroot", b"int main(){}\n", name="a.cpp", language="cpp")
        self.assertEqual(status, 201, made)
        self.assertEqual(made["language_id"], "cpp")
        self.assertTrue((self.c.contest / "room" / "anna" / "sqroot.cpp").exists())
        status, _, made = self.c.submit("anna", "sqroot", b"print(1)\n", name="a.py", language="python")
        self.assertEqual(status, 201)
        self.assertEqual(sorted(p.name for p in (self.c.contest / "room" / "anna").iterdir()), ["sqroot.py"])
        self.assertEqual(self.c.submit("anna", "sqroot", b"x", language="cobol")[0], 404)
        self.assertEqual(self.c.submit("anna", "sqroot", b"x")[0], 400)
        self.assertEqual(self.c.submit("anna", "sqroot", b"#" * (64 * 1024 + 1), language="c")[0], 413)
        cookie, csrf = self.c.login("anna")
        status, _, page = self.c.upload_page(cookie, csrf, "details", "Details.PAS", b"begin end.\n")
        self.assertEqual(status, 200, page)
        self.assertTrue((self.c.contest / "room" / "anna" / "details.pas").exists())


class SubmissionsPerTask(ServeCase):
    """contest.toml's submissions per task: a program, an answer file, or either."""

    def test_programs_answers_and_either(self):
        toml = self.c.contest / "contest.toml"
        original = toml.read_text()
        big = b"1\r\n" * 25000  # over a program's 64 KiB, under this --max-size
        program = b"int main(){}\n"
        # (contestant, through, task, file name, language_id, bytes, status, kept as, the contestant's room after)
        contests = {
            'submissions = "programs"\n[abc]\nsubmissions = "answers"\n': [
                ("anna", "api", "sqroot", "a.cpp", "cpp", program, 201, "sqroot.cpp", ["sqroot.cpp"]),
                ("anna", "api", "sqroot", "SQROOT.SOL", None, b"1\r\n", 400, None, ["sqroot.cpp"]),
                ("anna", "api", "sqroot", "a.cpp", "cpp", big, 413, None, ["sqroot.cpp"]),
                ("anna", "page", "sqroot", "notes.txt", None, b"1\r\n", 400, None, ["sqroot.cpp"]),
                ("anna", "api", "abc", "ABC.SOL", "cpp", b"0\r\n", 400, None, ["sqroot.cpp"]),
                ("anna", "api", "abc", "mine.txt", None, big, 201, "ABC.SOL", ["ABC.SOL", "sqroot.cpp"]),
                # In a task that takes answer files, a program's name is only a name.
                ("anna", "page", "abc", "abc.cpp", None, b"0\r\n", 200, "ABC.SOL", ["ABC.SOL", "sqroot.cpp"]),
            ],
            'submissions = "either"\n': [
                ("bohdan", "api", "sqroot", "mine.txt", None, big, 201, "SQROOT.SOL", ["SQROOT.SOL"]),
                ("bohdan", "api", "sqroot", "a.py", "python", b"print(1)\n", 201, "sqroot.py", ["sqroot.py"]),
                ("bohdan", "api", "sqroot", "a.py", "python", big, 413, None, ["sqroot.py"]),
                ("bohdan", "api", "sqroot", "a.py", "cobol", b"print(1)\n", 404, None, ["sqroot.py"]),
                ("bohdan", "page", "sqroot", "SQROOT.SOL", None, b"2\r\n", 200, "SQROOT.SOL", ["SQROOT.SOL"]),
                ("bohdan", "page", "sqroot", "Main.C", None, program, 200, "sqroot.c", ["sqroot.c"]),
                ("bohdan", "page", "sqroot", "Main.C", None, big, 413, None, ["sqroot.c"]),
                ("bohdan", "api", "abc", "ABC.SOL", None, b"0\r\n", 201, "ABC.SOL", ["ABC.SOL", "sqroot.c"]),
            ],
        }
        for extra, cases in contests.items():
            toml.write_text(original + extra)
            self.c.start("--max-size", "100000")
            sessions = {}
            for who, through, task, name, language, data, status, kept, room in cases:
                case = (extra, through, task, name, language, len(data))
                if through == "api":
                    got, _, made = self.c.submit(who, task, data, name=name, language=language)
                    if status == 201:
                        self.assertEqual(made["language_id"], language, case)
                else:
                    if who not in sessions:
                        sessions[who] = self.c.login(who)
                    got, _, made = self.c.upload_page(*sessions[who], task, name, data)
                self.assertEqual(got, status, (case, made))
                folder = self.c.contest / "room" / who
                if kept:
                    self.assertEqual((folder / kept).read_bytes(), data, case)
                self.assertEqual(sorted(p.name for p in folder.iterdir()), room, case)
            page = self.c.request("GET", "/", cookie=sessions[who][0])[2].decode()
            if "either" in extra:
                self.assertIn("файл відповіді SQROOT.SOL або програма sqroot.cpp", page)
            else:
                self.assertIn("sqroot — програма sqroot.cpp", page)
                self.assertIn("abc — файл відповіді ABC.SOL", page)
            self.assertEqual(self.c.stop(), 0)


class Security(ServeCase):
    def setUp(self):
        super().setUp()
        self.c.start("--session-time", "3")

    def test_isolation_between_contestants_and_from_the_jury(self):
        status, _, made = self.c.submit("anna", "sqroot", b"1\r\n")
        number = made["id"]
        for tail in (f"/submissions/{number}", f"/submissions/{number}/files", "/submissions/99"):
            self.assertEqual(self.c.api("GET", tail, "bohdan")[0], 404, tail)
        self.assertEqual(self.receipts_of("bohdan"), [])
        self.assertEqual(len(self.receipts_of("judge")), 1)
        self.assertEqual(self.c.request("GET", f"/jury/submissions/{number}/file", user="bohdan")[0], 403)
        cookie, csrf = self.c.login("bohdan")
        self.assertEqual(self.c.request("GET", f"/jury/submissions/{number}/file", cookie=cookie)[0], 403)
        status, _, page = self.c.request("POST", "/jury/standings", f"csrf={csrf}", cookie=cookie)
        self.assertEqual(status, 403)
        self.assertNotIn(b"anna", self.c.request("GET", "/", cookie=cookie)[2])
        self.assertEqual(self.c.request("GET", "/api/contests/c/submissions")[0], 401)

        status, headers, data = self.c.request("GET", f"/jury/submissions/{number}/file", user="judge")
        self.assertEqual((status, data), (200, b"1\r\n"))
        self.assertEqual(headers["content-type"], "application/octet-stream")
        self.assertTrue(headers["content-disposition"].startswith("attachment"))

    def test_security_headers_and_escaped_names(self):
        self.c.submit("anna", "sqroot", b"1\r\n", name='<img src=x onerror="alert(1)">.sol')
        cookie, _ = self.c.login("judge")
        for path in ("/", "/serve.js", "/nowhere", "/api/contests/c"):
            _, headers, _ = self.c.request("GET", path, cookie=cookie)
            self.assertNotIn("unsafe-inline", headers["content-security-policy"], path)
            self.assertIn("script-src 'self'", headers["content-security-policy"])
            self.assertEqual(headers["x-content-type-options"], "nosniff")
            self.assertEqual(headers["x-frame-options"], "DENY")
        # HEAD: the headers of GET and no body.
        for path in ("/serve.css", "/nowhere"):
            _, headers, data = self.c.request("GET", path)
            with socket.create_connection(("127.0.0.1", self.c.port), timeout=30) as raw:
                raw.sendall(f"HEAD {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
                answer = b""
                while chunk := raw.recv(65536):
                    answer += chunk
            head, _, body = answer.partition(b"\r\n\r\n")
            self.assertEqual(body, b"", path)
            self.assertIn(f"content-length: {len(data)}".encode(), head.lower(), path)
        _, _, page = self.c.request("GET", "/", cookie=cookie)
        self.assertIn(b"&lt;img src=x onerror=&quot;alert(1)&quot;&gt;.sol", page)
        self.assertNotIn(b"<img", page)
        self.assertNotIn(b"<script>", page)

    def test_csrf_logout_and_expiry(self):
        cookie, csrf = self.c.login("anna")
        self.assertIn("HttpOnly", self.cookie_attributes("anna"))
        for token in (None, "0" * 64):
            status, _, _ = self.c.upload_page(cookie, token, "sqroot", "f", b"1\r\n")
            self.assertEqual(status, 403)
        self.assertEqual(self.c.request("POST", "/logout", "", cookie=cookie)[0], 403)
        self.assertEqual(self.receipts_of("anna"), [])
        self.assertEqual(self.c.upload_page(cookie, csrf, "sqroot", "f", b"1\r\n")[0], 200)

        self.assertEqual(self.c.request("POST", "/logout", f"csrf={csrf}", cookie=cookie)[0], 303)
        self.assertIn(b'id="login"', self.c.request("GET", "/", cookie=cookie)[2])
        cookie, csrf = self.c.login("anna")
        time.sleep(4)
        self.assertIn(b'id="login"', self.c.request("GET", "/", cookie=cookie)[2])
        self.assertNotEqual(self.c.upload_page(cookie, csrf, "sqroot", "f", b"2\r\n")[0], 200)
        self.assertEqual(len(self.receipts_of("anna")), 1)

    def cookie_attributes(self, user):
        body = urllib.parse.urlencode({"name": user, "password": self.c.passwords[user]})
        _, headers, _ = self.c.request("POST", "/login", body)
        self.assertIn("SameSite=Strict", headers["set-cookie"])
        self.assertRegex(headers["set-cookie"], r"jury_session=[0-9a-f]{64};")
        return headers["set-cookie"]

    def test_login_limit_and_the_same_answer_for_unknown_names(self):
        wrong = self.c.request("POST", "/login", "name=anna&password=nope")
        unknown = self.c.request("POST", "/login", "name=nobody&password=nope")
        self.assertEqual((wrong[0], wrong[2]), (unknown[0], unknown[2]))
        for _ in range(4):
            self.assertEqual(self.c.request("POST", "/login", "name=anna&password=nope")[0], 401)
        status, headers, _ = self.c.request("POST", "/login", f"name=anna&password={self.c.passwords['anna']}")
        self.assertEqual(status, 429)
        self.assertGreater(int(headers["retry-after"]), 0)
        # The API's basic authentication counts too; another account still logs in.
        self.c.passwords["mallory"] = "x"
        statuses = [self.c.request("GET", "/api/contests/c", user="mallory")[0] for _ in range(6)]
        self.assertEqual(statuses[-1], 429)
        self.assertIsNotNone(self.c.login("bohdan")[0])


class Tls(ServeCase):
    def test_https_with_a_secure_cookie(self):
        import ssl
        key, cert = self.c.folder / "key.pem", self.c.folder / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                        "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True, timeout=60)
        self.c.start("--tls-cert", str(cert), "--tls-key", str(key))
        context = ssl.create_default_context(cafile=str(cert))
        context.check_hostname = False
        connection = http.client.HTTPSConnection("127.0.0.1", self.c.port, context=context, timeout=30)
        body = urllib.parse.urlencode({"name": "anna", "password": self.c.passwords["anna"]})
        connection.request("POST", "/login", body=body, headers={"Content-Type": "application/x-www-form-urlencoded"})
        response = connection.getresponse()
        response.read()
        self.assertEqual(response.status, 303)
        self.assertIn("; Secure", response.getheader("Set-Cookie"))
        connection.close()
        # Plain HTTP on the TLS port gets no page.
        with self.assertRaises((OSError, http.client.HTTPException)):
            self.c.request("GET", "/")
        self.assertEqual(self.c.stop(), 0)

    def test_settings_and_options_that_cannot_serve_exit_2(self):
        toml = self.c.contest / "contest.toml"
        original = toml.read_text()
        for extra in ("start = 2026-03-15T09:00:00", "duration = 60", "start = 2026-03-15T09:00:00Z\nend = 2026-03-15T08:00:00Z"):
            toml.write_text(original + extra + "\n")
            server = self.c.start(wait=False)
            self.assertEqual(server.wait(timeout=30), 2, extra)
            self.assertIn("contest.toml", server.stderr.read(), extra)
            self.c.stop()
        toml.write_text(original)
        for options in (["--tls-cert", "/nonexistent", "--tls-key", "/nonexistent"], ["--tls-cert", "/etc/hostname"]):
            server = self.c.start(*options, wait=False)
            self.assertEqual(server.wait(timeout=30), 2, options)
            self.c.stop()


class SlowClients(ServeCase):
    def test_a_trickling_client_is_dropped_and_idle_ones_keep_no_one_out(self):
        self.c.start()
        idle = [socket.create_connection(("127.0.0.1", self.c.port)) for _ in range(300)]
        self.addCleanup(lambda: [s.close() for s in idle])
        slow = socket.create_connection(("127.0.0.1", self.c.port))
        slow.settimeout(1)
        started = time.time()
        dropped_after = None
        for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Padding: " + b"a" * 100:
            try:
                slow.send(bytes([byte]))
                if slow.recv(1) == b"":
                    dropped_after = time.time() - started
                    break
            except socket.timeout:
                pass
            except OSError:
                dropped_after = time.time() - started
                break
            if time.time() - started > 40:
                break
            # Meanwhile a contestant is served at once.
            if int(time.time() - started) % 5 == 0:
                began = time.time()
                self.assertEqual(self.c.api("GET", "", "anna")[0], 200)
                self.assertLess(time.time() - began, 5)
        slow.close()
        self.assertIsNotNone(dropped_after, "the trickling client was never dropped")
        self.assertLess(dropped_after, 20)


class Durability(ServeCase):
    names = tuple(f"c{k}" for k in range(20))

    def test_kill_9_in_a_burst_then_restart(self):
        self.c.start()
        receipts = []
        lock = threading.Lock()
        stop = threading.Event()

        def contestant(name):
            k = 0
            while not stop.is_set() and k < 200:
                data = f"{name} {k}\r\n".encode() + os.urandom(2000).hex().encode()
                task = ("sqroot", "details", "abc")[k % 3]
                try:
                    status, _, made = self.c.submit(name, task, data)
                except (OSError, http.client.HTTPException):
                    return
                if status == 201:
                    with lock:
                        receipts.append((made, hashlib.sha256(data).hexdigest()))
                k += 1

        threads = [threading.Thread(target=contestant, args=(name,)) for name in self.names]
        for thread in threads:
            thread.start()
        time.sleep(3)
        self.c.server.send_signal(signal.SIGKILL)
        self.c.server.wait()
        stop.set()
        for thread in threads:
            thread.join(timeout=60)
        self.c.stop()
        self.assertGreater(len(receipts), 10)

        self.c.start()
        # A second server on the same folder is refused.
        second = subprocess.run([JURY, "serve", str(self.c.contest), "--listen", f"127.0.0.1:{free_port()}"],
                                capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
        self.assertEqual(second.returncode, 2)
        self.assertIn("уже працює", second.stderr)

        kept = {s["id"]: s for s in self.receipts_of("judge")}
        for made, digest in receipts:
            self.assertIn(made["id"], kept)
            self.assertEqual(kept[made["id"]]["sha256"], digest)
        latest = {}
        for s in kept.values():
            path = self.c.contest / "submissions" / s["team_id"] / s["problem_id"] / s["id"]
            self.assertEqual(hashlib.sha256(path.read_bytes()).hexdigest(), s["sha256"], path)
            key = (s["team_id"], s["problem_id"])
            if key not in latest or int(s["id"]) > int(latest[key]["id"]):
                latest[key] = s
        names = {"sqroot": "SQROOT.SOL", "details": "DETAILS.SOL", "abc": "ABC.SOL"}
        for (team, problem), s in latest.items():
            room_file = self.c.contest / "room" / team / names[problem]
            self.assertEqual(hashlib.sha256(room_file.read_bytes()).hexdigest(), s["sha256"], room_file)
        self.assertEqual([p for p in self.c.contest.rglob("*") if ".tmp-" in p.name], [])
        self.assertEqual(self.c.stop(), 0)


class FullDisk(ServeCase):
    def test_a_full_disk_refuses_and_keeps_what_came_before(self):
        if os.geteuid() != 0:
            self.skipTest("a small tmpfs needs root: the full disk is not tested")
        mounted = self.c.folder / "small"
        mounted.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mounted)]).returncode != 0:
            self.skipTest("no tmpfs could be mounted: the full disk is not tested")
        self.addCleanup(lambda: subprocess.run(["umount", "-l", str(mounted)]))
        shutil.copytree(self.c.contest, mounted / "c")
        self.c.contest = mounted / "c"
        self.c.start("--max-size", "200000")
        kept = []
        refused = None
        for k in range(12):
            data = os.urandom(150000)
            status, _, made = self.c.submit("anna", "sqroot", data)
            if status != 201:
                refused = (status, made)
                break
            kept.append((made["id"], data))
        self.assertIsNotNone(refused, "the disk never filled")
        self.assertEqual(refused[0], 507)
        self.assertIn("місце", refused[1]["message"])
        self.assertGreater(len(kept), 0)
        self.assertEqual([s["id"] for s in self.receipts_of("anna")], [k for k, _ in kept])
        for number, data in kept:
            self.assertEqual((self.c.contest / "submissions" / "anna" / "sqroot" / number).read_bytes(), data)
        self.assertEqual(self.c.api("GET", "", "bohdan")[0], 200)
        self.assertEqual([p for p in self.c.contest.rglob("*") if ".tmp-" in p.name], [])


class Browser(ServeCase):
    """The pages in headless Chromium driven by Selenium (Debian's
    python3-selenium and chromium-driver)."""

    def test_log_in_upload_see_the_receipt_and_the_jury_page(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions
        from selenium.webdriver.support.ui import WebDriverWait

        self.c.start()
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        self.assertIsNotNone(chromium, "no chromium on PATH")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", f"--user-data-dir={self.c.folder / 'profile'}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                  options=options)
        self.addCleanup(driver.quit)
        driver.set_page_load_timeout(60)
        wait = WebDriverWait(driver, 30)
        base = f"http://127.0.0.1:{self.c.port}/"

        def log_in(user):
            driver.get(base)
            driver.find_element(By.ID, "name").send_keys(user)
            driver.find_element(By.ID, "password").send_keys(self.c.passwords[user])
            driver.find_element(By.CSS_SELECTOR, "#login button").click()
            wait.until(expected_conditions.presence_of_element_located((By.ID, "logout")))

        log_in("anna")
        self.assertIn("Учасник", driver.page_source)
        answer = self.c.folder / "SQROOT.SOL"
        answer.write_bytes(b"1 2\r\n")
        driver.find_element(By.ID, "file-sqroot").send_keys(str(answer))
        driver.find_element(By.ID, "send-sqroot").click()
        receipt = wait.until(expected_conditions.presence_of_element_located((By.ID, "receipt"))).text
        self.assertIn(hashlib.sha256(b"1 2\r\n").hexdigest()[:12], receipt)
        self.assertIn("№ 1", receipt)
        self.assertEqual((self.c.contest / "room" / "anna" / "SQROOT.SOL").read_bytes(), b"1 2\r\n")
        # The page's own list takes the new submission without a reload.
        wait.until(expected_conditions.text_to_be_present_in_element((By.ID, "submissions"),
                                                                     hashlib.sha256(b"1 2\r\n").hexdigest()[:12]))
        empty = self.c.folder / "empty.sol"
        empty.write_bytes(b"")
        driver.find_element(By.ID, "file-abc").send_keys(str(empty))
        driver.find_element(By.ID, "send-abc").click()
        refusal = wait.until(expected_conditions.presence_of_element_located((By.ID, "refusal"))).text
        self.assertIn("порожній", refusal)
        driver.find_element(By.ID, "logout").click()
        wait.until(expected_conditions.presence_of_element_located((By.ID, "login")))

        log_in("judge")
        rows = driver.find_element(By.ID, "submissions").text
        self.assertIn("anna", rows)
        self.assertIn(hashlib.sha256(b"1 2\r\n").hexdigest()[:12], rows)
        driver.find_element(By.ID, "standings").click()
        wait.until(expected_conditions.presence_of_element_located((By.ID, "standings-table")))
        self.assertIn("anna", driver.find_element(By.ID, "standings-table").text)
        blocked = [entry["message"] for entry in driver.get_log("browser") if "Content Security Policy" in entry["message"]]
        self.assertEqual(blocked, [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
