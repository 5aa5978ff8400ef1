#!/usr/bin/env bash
# wine-run starts the desktop's keeper for its prefix unless the process its pid file names is
# alive and keeps that prefix: a pid file copied from another build tree, or one naming a
# process that has gone, starts a new keeper.
# Runs the real wine-run from a build tree of its own, with stand-ins for Wine's commands that
# note each keeper they are asked to start (no Wine prefix is made).
#
#   wine_run_keeper_test.sh <build>/wine-run
set -euo pipefail

work=$(mktemp -d)
started=() # processes this test started, ended by their id
cleanup() {
    local pid
    for pid in "${started[@]}" $(cat "$work/keepers" 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

tree=$work/tree
mkdir -p "$tree/tests" "$work/bin"
cp "$1" "$tree/wine-run"
: >"$tree/tests/wine_keeper.exe"
prefix=$tree/wineprefix
mkdir -p "$prefix"
: >"$prefix/system.reg" # a prefix wine-run need not make

# The keeper stand-in says it is ready and stays, with the environment wine-run gave it.
cat >"$work/bin/wine" <<'EOF'
#!/usr/bin/env bash
case "$1" in
    *wine_keeper.exe)
        ready=${2#Z:}
        : >"${ready//\\//}"
        echo $$ >>"$VESMO_TEST_KEEPERS"
        exec sleep 600 ;;
esac
exit 0
EOF
printf '#!/bin/sh\n[ "$1" = -p ] && exit 1\nexit 0\n' >"$work/bin/wineserver"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineboot"
printf '#!/bin/sh\necho "$2"\n' >"$work/bin/winepath"
chmod +x "$work/bin/"*

run() {
    PATH="$work/bin:$PATH" DISPLAY=:99 VESMO_TEST_KEEPERS="$work/keepers" \
        VESMO_DPI=96 "$tree/wine-run"
}
keepers() { wc -l <"$work/keepers" 2>/dev/null || echo 0; }

failures=0
check() { # <case> <keepers started so far>
    local count
    count=$(keepers)
    if [ "$count" -ne "$2" ]; then
        echo "FAIL: $1: $count keepers started, expected $2" >&2
        failures=$((failures + 1))
    elif [ "$(cat "$prefix.keeper.pid")" != "$(tail -n 1 "$work/keepers")" ]; then
        echo "FAIL: $1: the pid file does not name the keeper started last" >&2
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}

run
check "no pid file: a keeper starts" 1
run
check "the keeper of this prefix is alive: none starts" 1

# The original tree's keeper, alive: what a copied tree's pid file names.
WINEPREFIX=$work/original/wineprefix sleep 600 &
started+=($!)
echo "${started[-1]}" >"$prefix.keeper.pid"
run
check "pid file of another tree's live keeper: a keeper starts" 2

kill "$(tail -n 1 "$work/keepers")"
sleep 0.2
run
check "the keeper has gone: a keeper starts" 3

echo "not a pid" >"$prefix.keeper.pid"
run
check "a damaged pid file: a keeper starts" 4

exit $((failures > 0))
