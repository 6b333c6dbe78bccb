# Sourced by the scripts that run the headless update of `make run` and compare what it leaves.

bin=${ACTUALIZADOR_BIN:-build/src/app/actualizador}
params='@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;'
[[ -x "$bin" ]] || { echo "no program at $bin: run make build first" >&2; exit 2; }

# The program replaces the (sub)shell that calls this, so a background job's $! is the program itself. Its
# output is appended to $2 (by default out.log in the folder); its error log and script error files go to the
# folder's own temporary folder.
program() { # folder [output file]
  mkdir -p "$1/temp"
  TEMP="$1/temp" TMP="$1/temp" TMPDIR="$1/temp" QT_QPA_PLATFORM=offscreen ACTUALIZADOR_DATA_DIR="$1" \
    exec "$bin" "$params" >>"${2:-$1/out.log}" 2>&1
}

# What the run leaves in every database of the folder (dump-db.sh), without what differs between any two runs:
# the server catalogue's salted password hashes and the creation times of logins, databases and recorded modules;
# the ids of recorded modules (a module a script makes again takes a new one, as on SQL Server, and a restarted
# run makes again what the killed one had made); and the day a run stamps on some rows, for runs that go on past
# midnight.
runs_started=$(date +%F)
contents() { # folder
  local day=$runs_started masks=()
  while [[ ! $day > $(date +%F) ]]; do
    masks+=(-e "s#$day#<run day>#g" -e "s#$(date -d "$day" +%d/%m/%Y)#<run day>#g")
    day=$(date -d "$day + 1 day" +%F)
  done
  "$(dirname "${BASH_SOURCE[0]}")/../dump-db.sh" --ignore master.sqlite:logins.password_hash \
    --ignore master.sqlite:logins.created --ignore master.sqlite:databases.created \
    --ignore '*:_tsql_modules.created' --ignore '*:_tsql_modules.id' "$1" | sed "${masks[@]}"
}

# The status of a finished run: 0, or 7 (end key reached with failures).
finished_ok() { [[ $1 -eq 0 || $1 -eq 7 ]]; }
