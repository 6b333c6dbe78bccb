#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
packages=(
  cmake make g++ ninja-build pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc
  unixodbc unixodbc-dev tdsodbc libsqliteodbc libsqlite3-dev sqlite3
  libsodium-dev fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run as root, or install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
