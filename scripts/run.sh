#!/usr/bin/env bash
# Fresh machine to main job: packages, build, then the demo. With a display
# it is a program to use; without one it runs a scripted session and says
# where its screenshots are. Arguments go to the demo: [FOLDER] [--scripted]
# [--quit-after SECONDS]; trace files go to FOLDER (default out/demo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec "${ORBALOG_BUILD_DIR:-build}/examples/demo/orbalog-demo" "$@"
