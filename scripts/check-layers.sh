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

# The layer of a path: the longest listed folder that contains it, or -1.
rank_of() {
  local path=$1 best=-1 best_len=0 i
  for i in "${!layers[@]}"; do
    local folder=${layers[$i]}
    if [[ $path == "$folder"/* && ${#folder} -gt $best_len ]]; then
      best=$i
      best_len=${#folder}
    fi
  done
  echo "$best"
}

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
while IFS= read -r file; do
  own=$(rank_of "$file")
  [[ $own -ge 0 ]] || continue
  while IFS=: read -r line header; do
    target=$(rank_of "$header")
    if [[ $target -gt $own ]]; then
      echo "$file:$line: includes \"$header\" from ${layers[$target]}, above ${layers[$own]}"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(git ls-files -co --exclude-standard -- "${layers[@]/%//}" | grep -E '\.(h|hpp|c|cpp)$')
exit $status
