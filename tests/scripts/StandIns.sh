# Sourced by the script tests: stand-ins for tools that only log how they were called.
#   stand_ins <work-dir> <tool>...   makes <work-dir>/shims/<tool>, each appending
#                                    "<tool> <arguments>" to <work-dir>/calls
stand_ins() {
  local work=$1 tool
  shift
  mkdir -p "$work/shims"
  for tool in "$@"; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$work" > "$work/shims/$tool"
    chmod +x "$work/shims/$tool"
  done
}
