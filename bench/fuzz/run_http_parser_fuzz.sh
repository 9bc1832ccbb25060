#!/bin/sh
# Builds the HttpResponseParser fuzzer with clang (libFuzzer, ASan, UBSan) and runs it on a
# copy of the corpus kept in the tree, on at most two cores, niced. Not part of the normal
# build or of CI. Needs Debian's clang and libclang-rt-14-dev.
#
#   bench/fuzz/run_http_parser_fuzz.sh [seconds]       (default 1800)
#
# New inputs go to $KV_FUZZ_DIR/corpus (default build-fuzz/), findings to
# $KV_FUZZ_DIR/findings. A finding is an input the parser crashed on or read differently
# depending on how it was split; once mended, add it to tests/online/fixtures/parser_corpus/
# so that the ordinary tests replay it, with the outcome it must have under each of the
# replay's two bounds as two lines of tests/online/fixtures/parser_corpus_outcomes.txt
# (state, failure, status, body length and SHA-256), worked out from its bytes. The
# replay (test_online, HttpResponseParser.ReadsEveryCorpusAnswerAlikeWhicheverWayItIsSplit)
# fails for a file without its lines and prints what the parser reads, to compare.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-1800}
out=${KV_FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$out/corpus" "$out/findings"

flags=$(pkg-config --cflags --libs Qt6Core zlib)
# shellcheck disable=SC2086
nice clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" -I"$root/tests" \
    "$here/http_response_parser_fuzz.cpp" "$root/src/online/HttpResponseParser.cpp" \
    $flags -o "$out/http_response_parser_fuzz"

cp -n "$root"/tests/online/fixtures/parser_corpus/* "$out/corpus/"
cd "$out"
# Two workers, each one process; -max_len covers headers, chunk lines and small gzip members.
# A worker's resident memory grows by some 10 MB a minute (the sanitizers' and libFuzzer's
# own bookkeeping): an hour stays well within the limit.
exec nice -n 15 ./http_response_parser_fuzz -jobs=2 -workers=2 -max_total_time="$seconds" \
    -max_len=4096 -dict="$here/http_response.dict" -rss_limit_mb=2048 -malloc_limit_mb=64 -print_final_stats=1 \
    -artifact_prefix="$out/findings/" "$out/corpus"
