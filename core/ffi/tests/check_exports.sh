#!/bin/sh
# Every C entry point of the built operations is exported under its exact name.
set -eu
lib="$1"
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
missing=0
for name in ffi_corvane_ffi_contract_version \
    ffi_corvane_ffi_buffer_alloc ffi_corvane_ffi_buffer_from_bytes \
    ffi_corvane_ffi_buffer_free ffi_corvane_ffi_buffer_reserve \
    corvane_ffi_fn_func_library_version corvane_ffi_fn_func_minimum_v3_desktop_version \
    corvane_ffi_fn_func_evaluate_desktop_version; do
  echo "$symbols" | grep -qx "$name" || { echo "missing export: $name"; missing=1; }
done
checksums=$(echo "$symbols" | grep -c '^corvane_ffi_checksum_' || true)
if [ "$checksums" -ne 45 ]; then echo "expected 45 checksum exports, found $checksums"; missing=1; fi
exit $missing
