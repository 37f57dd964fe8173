#!/usr/bin/env bash
# scripts/check-layers.sh on a made-up source tree: what it must report (a
# folder including from above it, SQL written outside db/, in one literal or
# split over several) and what it must not (SQL in db/, in comments, words
# of SQL in the program's texts, quotes in character literals).
set -euo pipefail
script=${1:?usage: check_layers_cases.sh CHECK_LAYERS_SCRIPT}
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
mkdir -p "$src"/{common,db,export,sync}

cat >"$src/common/clock.h" <<'CPP'
#include "db/connection.h"
CPP
cat >"$src/db/products.cpp" <<'CPP'
auto st = db.prepare("SELECT id FROM product WHERE barcode = ?1");
db.exec("BEGIN IMMEDIATE");
CPP
cat >"$src/export/sheets.cpp" <<'CPP'
// SELECT id FROM product: a comment is no statement.
/* INSERT INTO product (name) VALUES ('x') */
const char quote = '"';
const long many = 1'000'000;
const char* a = "Selecciona la impresora. Borrar (DELETE) no se puede deshacer";
const char* b = "Update the catalogue from the server, or begin again";
const char* c = "\"SELECT\" is a word; select one from the list";
auto d = db.prepare("SELECT name FROM store ORDER BY id LIMIT 1");
auto e = db.prepare(
    "UPDATE product "
    "SET name = ?1 WHERE id = ?2");
CPP
cat >"$src/sync/state.cpp" <<'CPP'
db.exec("begin");
const char* where = " WHERE id > ?1 ORDER BY id";
const char* raw = R"sql(
  delete from sale where id = 1
)sql";
CPP

expected="common/clock.h includes \"db/connection.h\": common/ may not depend on db/
export/sheets.cpp:8: SQL outside db/ (db/ is the only road to kesto.db): SELECT name FROM store ORDER BY id LIMIT 1
export/sheets.cpp:10: SQL outside db/ (db/ is the only road to kesto.db): UPDATE product SET name = ?1 WHERE id = ?2
sync/state.cpp:1: SQL outside db/ (db/ is the only road to kesto.db): begin
sync/state.cpp:2: SQL outside db/ (db/ is the only road to kesto.db): WHERE id > ?1 ORDER BY id
sync/state.cpp:3: SQL outside db/ (db/ is the only road to kesto.db): delete from sale where id = 1"

status=0
actual=$(bash "$script" "$src") || status=$?
if [[ $status -ne 1 ]]; then
  echo "expected the check to fail (status 1), got $status"
  exit 1
fi
if [[ $(sort <<<"$actual") != $(sort <<<"$expected") ]]; then
  echo "reported:"
  echo "$actual"
  echo "expected:"
  echo "$expected"
  exit 1
fi
