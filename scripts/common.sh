# Shared by the scripts beside this file.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${KORVATH_JOBS:-$(nproc)}

install_packages() {
    local packages missing=() sudo=()
    mapfile -t packages < <(grep -Ev '^(#|$)' "$root/scripts/packages.txt")

    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "Korvath needs your system's equivalents of these Debian packages: ${packages[*]}" >&2
        return
    fi

    local installed
    installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n')
    for package in "${packages[@]}"; do
        grep -qxF "installed $package" <<<"$installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    echo "Installing: ${missing[*]}"
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    install_packages
    [ -f "$root/build/$preset/build.ninja" ] || cmake -S "$root" --preset "$preset"
    [ -L "$root/compile_commands.json" ] || ln -s "build/$preset/compile_commands.json" "$root/compile_commands.json"
    cmake --build "$root/build/$preset" --parallel "$jobs" --target "${@:-all}"
}
