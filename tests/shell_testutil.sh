# Sourced by the shell tests: a fresh work folder to run in, and check, which
# runs a command and says "ok:" or "FAILED:" with what it checks; end_checks
# sums up and fails the test when a check failed.
# usage: . shell_testutil.sh WORK_FOLDER
rm -rf "$1"
mkdir -p "$1"
cd "$1"
failures=0
check() { # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
end_checks() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
  fi
  echo "all checks passed"
}
