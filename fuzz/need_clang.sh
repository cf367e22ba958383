#!/bin/sh
# Makes sure clang++ can build libFuzzer targets, installing clang and its
# sanitizer and fuzzer runtimes (Debian packages) when it cannot.
set -eu

probe() {
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
        clang++ -x c++ -std=c++20 -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1
}

command -v clang++ >/dev/null 2>&1 && probe && exit 0

as_root=""
[ "$(id -u)" -eq 0 ] || as_root=sudo
$as_root apt-get update
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends clang libclang-rt-14-dev
probe || { echo "clang++ still cannot build a libFuzzer target" >&2; exit 1; }
