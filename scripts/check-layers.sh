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
#
# It also fails on SQL written outside db/, which is the only road to
# kesto.db: a string literal (adjacent literals read as one, comments and
# character literals skipped) that reads as a statement or a piece of one.
# Upper-case keywords followed by what SQL puts after them, or lower-case
# ones in a shape no sentence has ("delete from x", "insert into x"), so that
# the Spanish and English texts of the program never match.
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

# Prints "file:line: text" for each run of adjacent string literals in the
# files named that reads as SQL.
read -r -d '' find_sql <<'PERL' || true
use strict; use warnings;
my $sql = qr{
    \b(?:SELECT|INSERT|UPDATE|DELETE|REPLACE|PRAGMA|CREATE|DROP|ALTER|BEGIN|COMMIT|ROLLBACK
        |SAVEPOINT|RELEASE|VACUUM|ATTACH|DETACH|ANALYZE|REINDEX|WITH|FROM|JOIN|WHERE)\b
      (?: \s+ (?:\*|\(|\?|[A-Za-z_][\w.]*) | \s*\z | \s*; )
  | \b(?:ORDER|GROUP)\s+BY\s+\w
  | (?i: \b(?:insert|replace)\s+(?:or\s+\w+\s+)?into\s+\w
       | \bdelete\s+from\s+\w
       | \bupdate\s+\w+\s+set\s+\w
       | \bselect\s+.+?\s+from\s+\w+(?:\s+(?:where|order|group|limit|join|left)\b|\s*\z)
       | \b(?:create|drop)\s+(?:temp\s+|unique\s+)?(?:table|index|trigger|view)\b
       | \balter\s+table\s+\w
       | \bpragma\s+\w+\s*(?:=|\(|\z)
       | \A\s*(?:begin|commit|rollback|savepoint|release)\b(?:\s+(?:immediate|exclusive|deferred|transaction)\b)?\s*;?\s*\z )
}x;
for my $file (@ARGV) {
  open(my $fh, '<', $file) or die "$file: $!";
  my $src = do { local $/; <$fh> };
  close $fh;
  my $line = 1;
  my ($text, $start, $open) = ('', 0, 0);  # the run of adjacent literals being read
  my $add = sub {
    my ($piece) = @_;
    ($start, $open) = ($line, 1) unless $open;
    $text .= $piece;
    $line += ($piece =~ tr/\n//);
  };
  my $flush = sub {
    if ($open && $text =~ $sql) {
      (my $shown = $text) =~ s/\s+/ /g;
      $shown =~ s/\A | \z//g;
      print "$file:$start: ", substr($shown, 0, 70), "\n";
    }
    ($text, $open) = ('', 0);
  };
  pos($src) = 0;
  while (pos($src) < length $src) {
    if    ($src =~ /\G\n/gc)           { $line++ }
    elsif ($src =~ /\G[^\S\n]+/gc)     { }
    elsif ($src =~ m{\G//[^\n]*}gc)    { }
    elsif ($src =~ m{\G/\*(.*?)(?:\*/|\z)}gcs) { $line += ($1 =~ tr/\n//) }
    elsif ($src =~ /\G(?:u8|[uUL])?R"([^(\s"]*)\((.*?)\)\1"/gcs) { $add->($2) }
    elsif ($src =~ /\G(?:u8|[uUL])?"((?:[^"\\\n]|\\.)*)"?/gc)   { $add->($1) }
    elsif ($src =~ /\G(?<=[0-9A-Fa-f])'(?=[0-9A-Fa-f])/gc)      { }  # 1'000
    elsif ($src =~ /\G(?:u8|[uUL])?'(?:[^'\\\n]|\\.)*'?/gc)     { $flush->() }
    elsif ($src =~ /\G\w+/gc)          { $flush->() }
    else  { $src =~ /\G./gcs; $flush->() }
  }
  $flush->();
}
PERL

sql_found=$(cd "$src" && find . -path ./db -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) \
  -printf '%P\0' | sort -z | xargs -0 -r perl -e "$find_sql")
if [[ -n $sql_found ]]; then
  while IFS= read -r hit; do
    echo "${hit%%: *}: SQL outside db/ (db/ is the only road to kesto.db): ${hit#*: }"
  done <<<"$sql_found"
  status=1
fi
exit $status
