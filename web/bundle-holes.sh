#!/bin/sh
# Writes FOLDER/course.bundle from the hole files in FOLDER (HOLE1.DAT ... HOLE36.DAT), so that
# the golf page fetches the whole course in one request. Run it again after changing a hole
# file in a site's holes/ folder: ./bundle-holes.sh SITE/holes
# The bundle: the line "CGA-HOLES 1", then for each file a line "NAME SIZE" and its SIZE bytes.
set -eu
dir=${1:?usage: bundle-holes.sh FOLDER}
out=$dir/course.bundle
tmp=$out.part
printf 'CGA-HOLES 1\n' > "$tmp"
# In the order of their numbers, so that two runs on the same files give the same bytes.
for name in $(cd "$dir" && ls | grep -E '^HOLE[0-9]+\.DAT$' | sort -t E -k 2 -n); do
  printf '%s %s\n' "$name" "$(wc -c < "$dir/$name" | tr -d ' ')" >> "$tmp"
  cat "$dir/$name" >> "$tmp"
done
mv "$tmp" "$out"
