#!/usr/bin/env bash
# The layers' includes point one way: no file of engine/ or pgn/ includes a
# Qt header or a layer above the core (viewer/, platform/, resources/,
# tools/), and no file of engine/ includes pgn/. A quoted include is found
# as the compiler finds it: beside the file, else from the top of the tree.
# usage: layers.sh ROOT         prints each offending line; exits 1 if any
#        layers.sh --self-test  a tree with each fault in it must fail
set -u
. "$(dirname "${BASH_SOURCE[0]}")/tools/lib.sh"

# check ROOT: one line per offending include, "FILE:LINE: includes WHAT".
check() {
  local root=$1 file line number quote inc dir target layer found=0
  while IFS= read -r -d '' file; do
    dir=$(dirname "$file")
    number=0
    while IFS= read -r line || [[ -n $line ]]; do
      ((++number))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+) ]] || continue
      quote=${BASH_REMATCH[1]} inc=${BASH_REMATCH[2]}
      if [[ $quote == '<' && ( $inc == Q* || $inc =~ ^q[a-z0-9_]*[.]h$ ) ]]; then
        echo "$file:$number: includes Qt (<$inc>)"
        found=1
        continue
      fi
      target=$inc
      if [[ $quote == '"' && -e $root/$dir/$inc ]]; then target=$dir/$inc; fi
      target=$(realpath -m --relative-to="$root" "$root/$target")
      layer=${target%%/*}
      case ${file%%/*}:$layer in
      engine:viewer | engine:platform | engine:resources | engine:tools | engine:pgn | \
        pgn:viewer | pgn:platform | pgn:resources | pgn:tools)
        echo "$file:$number: includes $layer/ ($inc)"
        found=1
        ;;
      esac
    done < "$root/$file"
  done < <(cd "$root" && find engine pgn -type f -print0 | sort -z)
  return $found
}

self_test() {
  local want got
  mkdir -p "$tmp"/{engine,pgn,viewer,platform}
  touch "$tmp/engine/position.h" "$tmp/pgn/pape.h" "$tmp/viewer/vevodozi.h" "$tmp/platform/dialog.h"
  printf '#include "engine/position.h"\n#include <queue>\n#include <vector>\n#include "version.h"\n' > "$tmp/engine/fine.cpp"
  printf '#include "engine/position.h"\n#include "pape.h"\n#include "pgn/pape.h"\n' > "$tmp/pgn/fine.cpp"
  printf '// a comment\n#include <QString>\n' > "$tmp/engine/qt.h"
  printf '#  include <QtCore/qglobal.h>\n' > "$tmp/pgn/qt-folder.cpp"
  printf '#include <qstring.h>\n' > "$tmp/pgn/qt-lower.cpp"
  printf '#include "viewer/vevodozi.h"\n' > "$tmp/pgn/viewer.cpp"
  printf '#include "../platform/dialog.h"\n' > "$tmp/pgn/platform.h"
  printf '#include "pgn/pape.h"\n' > "$tmp/engine/pgn.cpp"
  printf '#include "../pgn/pape.h"' > "$tmp/engine/pgn-beside.h"
  want=$(printf '%s\n' "engine/pgn-beside.h:1: includes pgn/ (../pgn/pape.h)" \
    "engine/pgn.cpp:1: includes pgn/ (pgn/pape.h)" \
    "engine/qt.h:2: includes Qt (<QString>)" \
    "pgn/platform.h:1: includes platform/ (../platform/dialog.h)" \
    "pgn/qt-folder.cpp:1: includes Qt (<QtCore/qglobal.h>)" \
    "pgn/qt-lower.cpp:1: includes Qt (<qstring.h>)" \
    "pgn/viewer.cpp:1: includes viewer/ (viewer/vevodozi.h)")
  got=$(check "$tmp") && flunk "a tree with faults passed"
  [[ $got == "$want" ]] || flunk "$(printf 'reported:\n%s\nexpected:\n%s' "$got" "$want")"
}

case ${1:?usage: layers.sh ROOT | --self-test} in
--self-test) self_test ;;
*) check "$1" || fail=1 ;;
esac
exit $fail
