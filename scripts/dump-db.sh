#!/usr/bin/env bash
# Prints what embedded databases hold, in an order that does not depend on how they were written, so that two
# runs can be compared with diff: per table its columns (name, declared type, NOT NULL, default, key position)
# and its rows sorted; then the indexes, views and triggers by name.
#   scripts/dump-db.sh [--ignore FILE:TABLE.COLUMN]... PATH...
# A PATH is a .sqlite file or a folder (each *.sqlite in it, by name). An ignored column prints as * in every
# row of that table in the file of that name (e.g. master.sqlite:logins.created; *:TABLE.COLUMN for every file).
set -euo pipefail
command -v sqlite3 >/dev/null || { echo "dump-db.sh needs the sqlite3 program (Debian package sqlite3)" >&2; exit 2; }

ignored=()
paths=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --ignore) ignored+=("${2,,}"); shift 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
[[ ${#paths[@]} -gt 0 ]] || { echo "usage: $0 [--ignore FILE:TABLE.COLUMN]... PATH..." >&2; exit 2; }

# An identifier and a text as SQLite quotes them, into the variable q (no subshell: a dump forks little).
ident() { q="\"${1//\"/\"\"}\""; }
text() { q="'${1//\'/\'\'}'"; }

is_ignored() { # file table column
  local want="${1,,}:${2,,}.${3,,}" any="*:${2,,}.${3,,}" i
  for i in "${ignored[@]+"${ignored[@]}"}"; do [[ $i == "$want" || $i == "$any" ]] && return 0; done
  return 1
}

dump_file() {
  local f=$1 name t c q prev="" script cols=() order=() i=0
  name=${f##*/}
  echo "### $name"
  script=".mode list
.separator |
"
  # Per table its columns, then its rows. The program's text comparison is not registered in this sqlite3, so rows
  # are ordered by their binary values.
  flush() {
    [[ -n $prev ]] || return 0
    local IFS=, q
    ident "$prev"
    script+=".print ## rows $prev
SELECT ${cols[*]} FROM $q ORDER BY ${order[*]};
"
  }
  while IFS=$'\t' read -r t c; do
    if [[ $t != "$prev" ]]; then
      flush
      prev=$t; cols=(); order=(); i=0
      text "$t"
      script+=".print ## table $t
SELECT name, type, \"notnull\", quote(dflt_value), pk FROM pragma_table_info($q) ORDER BY cid;
"
    fi
    i=$((i + 1))
    if is_ignored "$name" "$t" "$c"; then cols+=("'*'"); else ident "$c"; cols+=("quote($q)"); fi
    order+=("$i COLLATE BINARY")
  done < <(sqlite3 -batch -noheader -separator $'\t' "$f" \
             "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table'
              AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\\' ORDER BY m.name, p.cid")
  flush
  script+=".print ## other objects
SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', 'view', 'trigger') ORDER BY type, name;
"
  sqlite3 -batch -noheader "$f" <<<"$script"
}

for p in "${paths[@]}"; do
  if [[ -d $p ]]; then
    shopt -s nullglob
    files=("$p"/*.sqlite)
    [[ ${#files[@]} -gt 0 ]] || continue
    mapfile -t files < <(printf '%s\n' "${files[@]}" | LC_ALL=C sort)
    for f in "${files[@]}"; do dump_file "$f"; done
  elif [[ -f $p ]]; then
    dump_file "$p"
  else
    echo "dump-db.sh: no such file or folder: $p" >&2; exit 2
  fi
done
