#!/usr/bin/env bash
# The OpenFAST stage is skipped only where no shared OpenFAST folder lies
# beside the checkout; a folder that is there but cannot run the stage fails
# it, so that a broken stage never passes as "skipped".
#   openfast_stage_rule.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts"
cp "$source_dir/scripts/test-openfast.sh" "$work/checkout/scripts/"
git -C "$work/checkout" init -q
stage() { env -u OSTREL_OPENFAST -u OSTREL_OPENFAST_DIR "$work/checkout/scripts/test-openfast.sh" >"$work/out" 2>&1; }

if ! stage || ! grep -q "skipped" "$work/out"; then
  echo "without ../shared/openfast the stage must be skipped with status 0:"; cat "$work/out"; exit 1
fi
mkdir -p "$work/shared/openfast"
if stage; then
  echo "with an empty ../shared/openfast the stage must fail:"; cat "$work/out"; exit 1
fi
grep -q "no executable" "$work/out" || { echo "the failure must say what is missing:"; cat "$work/out"; exit 1; }
echo "stage rule holds"
