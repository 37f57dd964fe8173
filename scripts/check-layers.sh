#!/usr/bin/env bash
# Fails when a source file includes one of ours from a folder its own folder
# may not depend on. The layers, lowest first:
#   common/  depends on nothing of ours
#   db/      SQL only, on common/
#   auth/ images/ printing/ export/   rules and services, on db/ and common/
#   sync/    the server exchange, which also stores pictures through images/
#   bridge/  the command table, on all of the above
#   app/ tools/  the program and the developer tools, on top
# A folder that is not listed here has no place yet: add it deliberately.
set -euo pipefail
src=${1:?usage: check-layers.sh SRC_DIR}

declare -A may_use=(
  [common]=""
  [db]="common"
  [auth]="common db"
  [images]="common db"
  [printing]="common db"
  [export]="common db"
  [sync]="common db images"
  [bridge]="common db auth images printing export sync"
  [app]="common db auth images printing export sync bridge"
  [tools]="common db auth images printing export sync bridge app"
  [.]="common db auth images printing export sync bridge app"
)

status=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=.
  [[ $rel == */* ]] && folder=${rel%%/*}
  if [[ ! -v may_use[$folder] ]]; then
    echo "$rel: the folder $folder/ has no place in the layers (scripts/check-layers.sh)"
    status=1
    continue
  fi
  while IFS= read -r included; do
    [[ $included == */* ]] || continue
    target=${included%%/*}
    [[ $target == "$folder" ]] && continue
    [[ -d $src/$target ]] || continue
    case " ${may_use[$folder]} " in
      *" $target "*) ;;
      *)
        echo "$rel includes \"$included\": $folder/ may not depend on $target/"
        status=1
        ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
exit $status
