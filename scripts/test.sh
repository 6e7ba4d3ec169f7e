#!/usr/bin/env bash
# Fresh machine to test results: packages, the format check (every C++ file
# as .clang-format says; `bash scripts/check-format.sh --fix` formats them),
# build (for /usr, as the Debian packages the tests make want it), the API
# reference (every warning fails it), then every test; then
#  - the platform and engine tests again at two moments far from today (a
#    leap day just before midnight, and a day past 2038-01-19), faked with
#    libfaketime, so no test depends on the day it runs;
#  - the widget tests again on a machine with the DejaVu fonts only, so no
#    test depends on the fonts installed (the first pass has the URW fonts);
#  - the same tests again in a build with the address and undefined-behaviour
#    sanitizers (set ORBALOG_SKIP_SANITIZED=1 to leave that pass out);
#  - with ORBALOG_TSAN=1, the tests of records from many threads once more
#    under the thread sanitizer (a slow build, so not by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-format.sh
bash scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr
build="${ORBALOG_BUILD_DIR:-build}"
cmake --build "$build" --target docs
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

faketime_lib=$(dpkg -L libfaketime | grep -m1 '/libfaketime\.so\.1$')
for moment in "2028-02-29 23:59:58" "2040-06-15 12:00:00"; do
  echo "== platform and engine tests at $moment"
  FAKETIME="@$moment" LD_PRELOAD="$faketime_lib" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -L '^(platform|engine)$'
done

echo "== widget tests with the DejaVu fonts only"
FONTCONFIG_FILE="$PWD/scripts/test/dejavu-only.conf" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -L '^(widgets|watch|window|viewer|package)$'

if [ "${ORBALOG_SKIP_SANITIZED:-0}" != 1 ]; then
  sanitized="$build-sanitized"
  cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DORBALOG_SANITIZE=ON \
    -DORBALOG_BUILD_BENCHMARKS=OFF -DORBALOG_BUILD_EXAMPLES=OFF
  cmake --build "$sanitized" -j"$(nproc)"
  # The installed-package tests build an outside project: once is enough.
  ctest --test-dir "$sanitized" --output-on-failure -j"$(nproc)" -E '^(InstalledPackage|DebianPackages)$'
fi

if [ "${ORBALOG_TSAN:-0}" = 1 ]; then
  threaded="$build-tsan"
  cmake -S . -B "$threaded" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DORBALOG_BUILD_BENCHMARKS=OFF -DORBALOG_BUILD_EXAMPLES=OFF
  cmake --build "$threaded" -j"$(nproc)" --target TTracerEngineTest TWatchTracingTest TTextFileTest MessageHandlerTest \
    orbalog-crash-child orbalog-message-child
  # Forked children only exec; Qt's own locks are invisible to the sanitizer.
  TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$PWD/scripts/test/tsan.supp" \
    ctest --test-dir "$threaded" --output-on-failure -R '^(TTracerEngineTest|TWatchTracingTest|TTextFileTest|MessageHandlerTest)$'
fi
