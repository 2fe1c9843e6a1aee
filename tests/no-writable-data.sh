#!/usr/bin/env bash
# No object of a core library holds writable global or static data: every
# symbol nm lists is code or read-only, but for the typeinfo, vtables,
# guard variables and exception-handling references the compiler makes.
# Several positions and engines run at once, on threads of their own, and
# such data would be shared by all of them.
set -uo pipefail
[[ $# -gt 0 ]] || { echo "usage: no-writable-data.sh LIBRARY.a..." >&2; exit 2; }
status=0
for lib in "$@"; do
  listing=$(nm --format=sysv --demangle "$lib") || { echo "nm failed on $lib"; exit 2; }
  found=$(awk -F'|' '
    /^Symbols from / { object = $0; sub(/^Symbols from /, "", object); sub(/:$/, "", object); next }
    NF >= 7 {
      name = $1; sub(/ +$/, "", name)
      section = $7; gsub(/ /, "", section)
      if (section !~ /^(\.data|\.bss|\.tdata|\.tbss|\*COM\*)/) next
      if (name ~ /^(typeinfo|vtable|construction vtable|VTT|guard variable) / || name ~ /^DW\.ref\./) next
      print "  " object ": " name " (" section ")"
    }' <<<"$listing")
  if [[ -n $found ]]; then
    echo "writable data in $lib:"
    printf '%s\n' "$found"
    status=1
  fi
done
exit $status
