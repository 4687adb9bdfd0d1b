# Sourced: a fresh, private Wine prefix for running the Windows build headless.
# Usage: source scripts/wine-env.sh <scratch folder> [--keep]
# --keep: the environment only, for the prefix made there before (the Wine
# tests of CTest share the one that their first test, wine_prefix, makes).
WINE_SCRATCH="$1"
export WINEPREFIX="$WINE_SCRATCH/prefix"
export HOME="$WINE_SCRATCH/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ "${2:-}" != --keep ]; then
  rm -rf "$WINE_SCRATCH"
  mkdir -p "$HOME"
  wineboot -i >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  # The prefix is whole once its wineserver has written it.
  wineserver -w 2>/dev/null
fi
