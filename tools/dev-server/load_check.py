#!/usr/bin/env python3
"""Load and hostile-request check of the development server.

    python3 tools/dev-server/load_check.py build/bin/folvane-dev-server [--sequential N] [--concurrent N]

Starts the server on a free port, then sends N sequential requests (each on a connection the
client closes, as browsers do) and N concurrent ones, and a few hostile requests: a second Host
header, an absolute-form target, a 100 MB body. Passes when every request is answered as
expected and the server's open descriptors and threads stay flat. Exits 1 with the reason
otherwise.
"""
import argparse
import http.client
import os
import socket
import subprocess
import sys
import threading
import time

MAX_CALL_THREADS = 32  # tools/dev-server/main.cpp kMaxCallThreads


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def threads(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


def request(port, method="GET", path="/", body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        response.read()
        return response.status
    finally:
        connection.close()


def raw_request(port, text):
    with socket.create_connection(("127.0.0.1", port), timeout=60) as sock:
        sock.sendall(text)
        reply = b""
        while b"\r\n" not in reply:
            chunk = sock.recv(4096)
            if not chunk:
                break
            reply += chunk
        return int(reply.split(b" ")[1]) if reply.startswith(b"HTTP/") else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--sequential", type=int, default=10000)
    parser.add_argument("--concurrent", type=int, default=200)
    args = parser.parse_args()

    server = subprocess.Popen([args.server, "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        port = int(line.strip().rstrip("/").rsplit(":", 1)[1])
        api = {"Content-Type": "application/json"}
        if request(port, "POST", "/api/app_info", b"null", api) != 200:
            return "app_info did not answer 200"
        base_fds, base_threads = descriptors(server.pid), threads(server.pid)

        started = time.monotonic()
        for n in range(args.sequential):
            status = request(port, "POST", "/api/app_info", b"null", api) if n % 10 == 0 else request(port)
            if status != 200:
                return "sequential request %d answered %d" % (n, status)
        sequential_seconds = time.monotonic() - started
        after_sequential = descriptors(server.pid)

        failures = []
        peak_threads = [0]

        def one(n):
            try:
                status = request(port, "POST", "/api/app_info", b"null", api)
                if status != 200:
                    failures.append("concurrent request %d answered %d" % (n, status))
            except OSError as error:
                failures.append("concurrent request %d: %s" % (n, error))
            peak_threads[0] = max(peak_threads[0], threads(server.pid))

        workers = [threading.Thread(target=one, args=(n,)) for n in range(args.concurrent)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        if failures:
            return failures[0]

        hostile = [
            (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", 403, "a second Host header"),
            (b"GET http://evil.example/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403, "an absolute-form target"),
            (b"POST /api/app_info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
             b"Content-Length: 104857600\r\n\r\n[", 413, "a 100 MB body"),
            (b"POST /api/app_info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
             b"Transfer-Encoding: chunked\r\n\r\n1\r\n[\r\n", 411, "a chunked body"),
        ]
        for text, expected, what in hostile:
            status = raw_request(port, text)
            if status != expected:
                return "%s answered %d, not %d" % (what, status, expected)

        time.sleep(0.5)
        end_fds, end_threads = descriptors(server.pid), threads(server.pid)
        print("descriptors: %d at the start, %d after %d sequential requests (%.1f s), %d at the end" %
              (base_fds, after_sequential, args.sequential, sequential_seconds, end_fds))
        print("threads: %d at the start, at most %d during %d concurrent requests, %d at the end" %
              (base_threads, peak_threads[0], args.concurrent, end_threads))
        if after_sequential > base_fds + 4 or end_fds > base_fds + 4:
            return "descriptors grew from %d to %d" % (base_fds, max(after_sequential, end_fds))
        if peak_threads[0] > base_threads + MAX_CALL_THREADS + 2:
            return "threads grew from %d to %d" % (base_threads, peak_threads[0])
        return None
    finally:
        server.terminate()
        server.wait(timeout=30)


if __name__ == "__main__":
    failure = main()
    if failure:
        print("FAIL: " + failure)
        sys.exit(1)
    print("ok")
