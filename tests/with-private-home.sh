#!/bin/sh
# Runs a test program with an empty home folder of its own: a private mount namespace with a fresh
# tmpfs over the user's home, so programs that find the home through the user database (as the
# agent does) work on test files and never on the real ones. Without the rights for that, the
# program runs as it is with GLIMMERFOLD_NO_PRIVATE_HOME=1, and tests that need it skip.
home=$(getent passwd "$(id -u)" | cut -d: -f6)
if [ -n "$home" ] && unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o mode=0755 glimmerfold-home "$0" && cd "$0" && exec "$@"' "$home" "$@"
fi
echo "with-private-home: cannot give the test a private home; home-dependent cases skip" >&2
# A test that could not run all its cases must not count as passed: exit code 77 makes CTest
# report it as skipped. A failure keeps its own exit code.
GLIMMERFOLD_NO_PRIVATE_HOME=1 "$@"
status=$?
[ "$status" -eq 0 ] && exit 77
exit "$status"
