#!/usr/bin/env bash
# Installs what the build needs: Debian packages and the pinned DuckDB library.
# Safe to rerun; quiet when everything is present.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  g++ cmake ninja-build pkg-config git ca-certificates openssl clang-format
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-webengine-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-svg-dev qt6-websockets-dev qt6-httpserver-dev qt6-l10n-tools libgl-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6svg6
  libquazip1-qt6-dev libssl-dev zlib1g-dev libuchardet-dev libpq-dev libmariadb-dev
  libbenchmark-dev
  python3 python3-pandas python3-scipy python3-sklearn python3-dask python3-openpyxl jupyter-notebook jupyter-nbconvert python3-ipykernel
  postgresql mariadb-server sqlite3
  breeze-icon-theme librsvg2-bin xvfb xauth
)

# npm fetches DuckDB; the machine's own Node.js may already bring it.
command -v npm >/dev/null 2>&1 || packages+=(npm)
# One dpkg-query for all packages keeps the no-op path fast; unknown packages print nothing and count as missing.
declare -A installed=()
while read -r name; do
  installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}')
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  # The database tests start servers of their own in temporary folders: the system-wide services stay off.
  for p in "${missing[@]}"; do
    case "$p" in
      postgresql) svc=postgresql ;;
      mariadb-server) svc=mariadb ;;
      *) continue ;;
    esac
    if command -v systemctl >/dev/null 2>&1; then
      $sudo_cmd systemctl disable --now "$svc" >/dev/null 2>&1 || true
    fi
  done
fi

# DuckDB: library and header from the npm registry, pinned by version and integrity.
duck_dir="$root/.deps/duckdb"
lib_pkg="@duckdb/node-bindings-linux-x64@1.4.4-r.4"
lib_sri="sha512-jBTL/WvfwxLToFa/pVHfT6elMtltJGnc3wSuxZD9OfMltit9YUdVFS37vBFQzXMT1Z8OWjtSjMh+zPKxOwHLHA=="
hdr_pkg="duckdb@1.4.4"
hdr_sri="sha512-hEJJ5hyVF0VLj3dmOLpsWrQR0b3d4Ykqtygm6iUXjHJDDnSqg/USKxcb5qvNrOhFYPgktayU6dXCtgPqcmmpog=="
stamp="$duck_dir/.stamp"
want="$lib_pkg $hdr_pkg"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ] || [ ! -f "$duck_dir/lib/libduckdb.so" ] || [ ! -f "$duck_dir/include/duckdb.h" ]; then
  echo "Fetching DuckDB ($want)"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  fetch() { # package integrity -> path of the checked tarball
    local pkg="$1" sri="$2" tgz got
    tgz="$(cd "$work" && npm pack --silent --ignore-scripts "$pkg" | tail -n 1)"
    got="sha512-$(openssl dgst -sha512 -binary "$work/$tgz" | base64 -w0)"
    if [ "$got" != "$sri" ]; then
      echo "Integrity check failed for $pkg" >&2
      exit 1
    fi
    echo "$work/$tgz"
  }
  lib_tgz="$(fetch "$lib_pkg" "$lib_sri")"
  hdr_tgz="$(fetch "$hdr_pkg" "$hdr_sri")"
  rm -rf "$duck_dir"
  mkdir -p "$duck_dir/lib" "$duck_dir/include" "$work/lib" "$work/hdr"
  tar -xzf "$lib_tgz" -C "$work/lib"
  tar -xzf "$hdr_tgz" -C "$work/hdr" package/src/duckdb/src/include/duckdb.h
  cp "$(find "$work/lib" -name libduckdb.so | head -n 1)" "$duck_dir/lib/libduckdb.so"
  cp "$work/hdr/package/src/duckdb/src/include/duckdb.h" "$duck_dir/include/duckdb.h"
  echo "$want" > "$stamp"
fi
