#!/usr/bin/env bash
# Checks that every source folder includes only itself and the folders below it. The
# order of the layers is the order of the kv_library lines in CMakeLists.txt, bottom
# first. Prints each upward include with its file and line; exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t layers < <(sed -n 's/^kv_library([[:space:]]*[A-Za-z0-9_]*[[:space:]]\+\([^[:space:])]*\).*/\1/p' CMakeLists.txt)
if [[ ${#layers[@]} -eq 0 ]]; then
  echo "check-layers: no kv_library lines found in CMakeLists.txt" >&2
  exit 2
fi

# One pass over every include line of every source in the layers: a path's layer is the
# longest listed folder that contains it.
git ls-files -co --exclude-standard -- "${layers[@]/%//}" | grep -E '\.(h|hpp|c|cpp)$' |
  xargs -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk -v list="${layers[*]}" '
    BEGIN { n = split(list, layer, " ") }
    function rank(path,   i, best, len) {
      best = 0; len = 0
      for (i = 1; i <= n; i++)
        if (index(path, layer[i] "/") == 1 && length(layer[i]) > len) { best = i; len = length(layer[i]) }
      return best
    }
    {
      split($0, part, ":")
      file = part[1]; line = part[2]
      header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
      own = rank(file); target = rank(header)
      if (own > 0 && target > own) {
        printf "%s:%s: includes \"%s\" from %s, above %s\n", file, line, header, layer[target], layer[own]
        bad = 1
      }
    }
    END { exit bad }'
