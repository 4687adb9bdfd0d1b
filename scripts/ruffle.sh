#!/usr/bin/env bash
# Installs Ruffle, the Flash player of the Linux launcher's pages, from the npm
# registry as web/ruffle/package-lock.json pins it (npm ci: the versions and
# checksums of the lock, no install scripts). Does nothing when the locked
# version is installed already, so that it also runs without a network once
# it has run with one. Installs Debian's npm first when there is no npm.
# The build places the files beside the launcher (web/ruffle/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/../web/ruffle"
if ! command -v npm >/dev/null; then
  bash ../../scripts/deps.sh npm
fi
version_of() { node -p "require('./$1').$2" 2>/dev/null || true; }
locked=$(version_of package-lock.json 'packages["node_modules/@ruffle-rs/ruffle"].version')
installed=$(version_of node_modules/@ruffle-rs/ruffle/package.json version)
if [ -n "$locked" ] && [ "$locked" = "$installed" ] && [ -f node_modules/.package-lock.json ]; then
  echo "Ruffle $installed is installed (web/ruffle/node_modules)."
  exit 0
fi
echo "Installing Ruffle $locked from the npm registry (npm ci)."
npm ci --ignore-scripts --no-audit --no-fund
