#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded database.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build_all
exec "$BUILD/jyclgl/jyclgl" "$@"
