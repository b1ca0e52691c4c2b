# Sourced by the scripts that open a database file through the embedded engine. Points
# FIREBIRD_LOCK at a folder of the user's own, by the program's own rule: FIREBIRD_LOCK when it
# names one, else kavrel-firebird in XDG_RUNTIME_DIR, else kavrel-firebird-<uid> in the temporary
# folder; made with mode 0700 when missing. What is found there is taken only when it is a folder
# itself (no link), the user's, and closed to everyone else: another user's folder or link would
# let them have the engine write its lock table over a file of this user's.

# True when the path is a folder only this user may enter; otherwise says why in $lock_refusal.
lock_private_folder() { # path
  local owner mode kind
  if ! read -r owner mode kind < <(LC_ALL=C stat -c '%u %a %F' -- "$1" 2>/dev/null); then
    lock_refusal="it cannot be made or read"
  elif [ "$kind" = "symbolic link" ]; then
    lock_refusal="it is a symbolic link"
  elif [ "$kind" != directory ]; then
    lock_refusal="it is no folder"
  elif [ "$owner" != "$(id -u)" ]; then
    lock_refusal="it belongs to another user"
  elif (((8#$mode & 8#077) != 0)); then
    lock_refusal="other users have rights on it (mode $mode)"
  elif (((8#$mode & 8#700) != 8#700)); then
    lock_refusal="its owner may not read and write it (mode $mode)"
  else
    return 0
  fi
  return 1
}

# Sets and exports FIREBIRD_LOCK, or says why not (prefixed with the script's name) and fails.
use_own_lock_folder() { # script-name
  local folder parent owner mode
  if [ -n "${FIREBIRD_LOCK:-}" ]; then
    folder=$FIREBIRD_LOCK
  elif [ -n "${XDG_RUNTIME_DIR:-}" ] && lock_private_folder "$XDG_RUNTIME_DIR"; then
    folder=$XDG_RUNTIME_DIR/kavrel-firebird
  else
    parent=${TMPDIR:-/tmp}
    folder=${parent%/}/kavrel-firebird-$(id -u)
  fi
  # mkdir makes nothing through a link: a link there stays as it is, and is refused below.
  mkdir -m 700 -- "$folder" 2>/dev/null || true
  parent=$(dirname -- "$folder")
  lock_refusal=""
  if read -r owner mode < <(stat -L -c '%u %a' -- "$parent" 2>/dev/null); then
    # Only a sticky bit keeps others from swapping the folder in a folder they may write into.
    if { (((8#$mode & 8#022) != 0)) && (((8#$mode & 8#1000) == 0)); } ||
      { [ "$owner" != "$(id -u)" ] && [ "$owner" != 0 ]; }; then
      lock_refusal="others may replace it in $parent"
    fi
  fi
  if [ -n "$lock_refusal" ] || ! lock_private_folder "$folder"; then
    echo "$1: the engine's lock folder $folder is refused: $lock_refusal" >&2
    return 1
  fi
  export FIREBIRD_LOCK=$folder
}
