#!/usr/bin/env bash
# The Debian packages the Windows cross build, its tests under Wine and its installer need: the
# `windows` list of the one package script.
set -euo pipefail
exec "$(dirname "$0")/../install-deps.sh" windows
