#!/usr/bin/env bash
# A private Firebird 3 server for the tests: its own folder, configuration, security database
# and port on 127.0.0.1; no system service is used or touched.
#
#   firebird-server.sh start DIR     starts one; DIR/server.env then holds its settings
#   firebird-server.sh stop DIR      stops the one started in DIR
#   firebird-server.sh restart DIR   stops it and starts it again on the same port, its
#                                    databases and users kept (a server that went away and came
#                                    back)
#   firebird-server.sh with CMD...   runs CMD with a server: the one the environment names
#                                    (KAVREL_TEST_SERVER), else one of its own for CMD's run
#
# server.env exports KAVREL_TEST_SERVER (the "127.0.0.1/port" prefix of a database address),
# KAVREL_TEST_SERVER_DIR (a folder the server keeps the tests' databases in), the SYSDBA
# password generated for this run (KAVREL_TEST_SYSDBA_PASSWORD) and a test user that is not
# SYSDBA (KAVREL_TEST_USER, KAVREL_TEST_PASSWORD).
set -euo pipefail
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird

password() { head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20; }

# A port nobody listens on now; the server's own start tells whether someone took it since.
free_port() {
  /usr/bin/python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

configure() { # DIR PORT
  sed -i -e '/^RemoteBindAddress\|^RemoteServicePort\|^SecurityDatabase\|^ServerMode/d' \
    "$1/firebird.conf"
  printf '%s\n' "RemoteServicePort = $2" "RemoteBindAddress = 127.0.0.1" \
    "SecurityDatabase = $1/security3.fdb" "ServerMode = Super" >>"$1/firebird.conf"
}

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ ! -e "$dir/firebird.pid" ] || { echo "firebird-server: $dir has a server" >&2; return 1; }
  mkdir -p "$dir/intl" "$dir/lock" "$dir/data"
  chmod 700 "$dir" "$dir/lock"
  cp "$fbroot/firebird.conf" "$fbroot/databases.conf" "$fbroot/plugins.conf" \
    "$fbroot/firebird.msg" "$dir/"
  # Real copies: through a link the engine finds no character sets (WIN1251 "not defined").
  cp -L "$fbroot/intl/libfbintl.so" "$fbroot/intl/fbintl.conf" "$dir/intl/"
  # Users go to the security database the configuration names: ours, never the system's.
  configure "$dir" 0

  local sysdba_password user_password
  sysdba_password=$(password)
  user_password=$(password)
  FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock isql-fb -q -b >/dev/null <<EOF
CREATE DATABASE '$dir/security3.fdb';
CREATE USER SYSDBA PASSWORD '$sysdba_password' USING PLUGIN Srp;
CREATE USER KAVREL_TEST PASSWORD '$user_password' USING PLUGIN Srp;
COMMIT;
EOF

  local attempt port pid
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    configure "$dir" "$port"
    FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock "$server" </dev/null >>"$dir/server.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/firebird.pid"
    for _ in $(seq 100); do
      if listening "$port"; then
        (
          umask 077
          printf 'export %s\n' "KAVREL_TEST_SERVER=127.0.0.1/$port" \
            "KAVREL_TEST_SERVER_DIR=$dir/data" \
            "KAVREL_TEST_SYSDBA_PASSWORD=$sysdba_password" \
            "KAVREL_TEST_USER=KAVREL_TEST" "KAVREL_TEST_PASSWORD=$user_password" \
            >"$dir/server.env"
        )
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    stop "$dir"
    echo "firebird-server: attempt $attempt on port $port failed" >&2
  done
  echo "firebird-server: no server started; see $dir/server.out and $dir/firebird.log" >&2
  return 1
}

# Ends the server process of DIR by its id, SIGKILL after a timeout.
end_process() {
  local dir=$1 pid
  [ -e "$dir/firebird.pid" ] || return 0
  pid=$(cat "$dir/firebird.pid")
  if kill -TERM "$pid" 2>/dev/null; then
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  rm -f "$dir/firebird.pid"
}

stop() {
  end_process "$1"
  rm -f "$1/server.env"
}

restart() {
  local dir port pid
  dir=$(cd "$1" && pwd)
  [ -e "$dir/server.env" ] || { echo "firebird-server: $dir has no server" >&2; return 1; }
  port=$(sed -n 's/^RemoteServicePort = //p' "$dir/firebird.conf")
  end_process "$dir"
  FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock "$server" </dev/null >>"$dir/server.out" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/firebird.pid"
  for _ in $(seq 100); do
    listening "$port" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "firebird-server: no server on port $port again; see $dir/server.out" >&2
  return 1
}

with() {
  if [ -n "${KAVREL_TEST_SERVER:-}" ]; then
    exec "$@"
  fi
  own_server=$(mktemp -d /tmp/kavrel-server-XXXXXX)
  trap 'stop "$own_server"; rm -rf "$own_server"' EXIT
  start "$own_server"
  # shellcheck disable=SC1091
  . "$own_server/server.env"
  "$@"
}

command=${1:-}
shift || true
case $command in
  start | stop | restart)
    [ $# -eq 1 ] || { echo "usage: $0 $command DIR" >&2; exit 2; }
    "$command" "$1"
    ;;
  with)
    [ $# -ge 1 ] || { echo "usage: $0 with COMMAND..." >&2; exit 2; }
    with "$@"
    ;;
  *) echo "usage: $0 start DIR | stop DIR | restart DIR | with COMMAND..." >&2; exit 2 ;;
esac
