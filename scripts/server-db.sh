#!/usr/bin/env bash
# The directory's database on a Firebird server, for a team.
#
#   server-db.sh create HOST[/PORT]:PATH [USER...]  creates the database from the project's DDL,
#                                                   the role and grants the role to the users
#   server-db.sh grant HOST[/PORT]:PATH USER...     grants the role to more users
#
# Runs as the server's administrator (or the owner of the database): Firebird's own ISC_USER
# (default SYSDBA) and ISC_PASSWORD settings, so that no password shows on a command line.
# The users must exist on the server. The program needs nothing but the role's rights: reading
# and writing the directory's tables (the records and the bin's notes) and drawing Ids from its
# generator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
role=${KAVREL_ROLE:-KAVREL_USER}
usage() { echo "usage: $0 create ADDRESS [USER...] | grant ADDRESS USER..." >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
address=$2
shift 2
[ "$command" = create ] || { [ "$command" = grant ] && [ $# -ge 1 ]; } || usage
: "${ISC_USER:=SYSDBA}"
export ISC_USER
[ -n "${ISC_PASSWORD:-}" ] || { echo "server-db: ISC_PASSWORD is not set" >&2; exit 2; }

sql_string() { printf "'%s'" "${1//\'/\'\'}"; }
identifier() { # user names are quoted as given, upper-cased as Firebird keeps unquoted ones
  local name=${1^^}
  printf '"%s"' "${name//\"/\"\"}"
}

grants() {
  for user in "$@"; do
    echo "GRANT $role TO USER $(identifier "$user");"
  done
  echo "COMMIT;"
}

if [ "$command" = create ]; then
  {
    echo "SET NAMES UTF8;"
    echo "CREATE DATABASE $(sql_string "$address") DEFAULT CHARACTER SET WIN1251;"
    cat "$root/deploy/DB/directory.sql"
    printf 'SET TERM ^ ;\n%s\n^\nSET TERM ; ^\n' "$(cat "$root/deploy/DB/events.sql")"
    # The program makes the bin's table at its first delete, which its users may not do here.
    printf '%s;\n' "$(cat "$root/deploy/DB/bin.sql")"
    # Nobody but the role's members: the table may have been opened to everyone for a file
    # that a single user keeps on his own machine.
    echo "REVOKE ALL ON directory FROM PUBLIC;"
    echo "REVOKE USAGE ON GENERATOR gen_directory_id FROM PUBLIC;"
    echo "CREATE ROLE $role;"
    echo "GRANT SELECT, INSERT, UPDATE, DELETE ON directory TO ROLE $role;"
    echo "GRANT USAGE ON GENERATOR gen_directory_id TO ROLE $role;"
    echo "GRANT SELECT, INSERT, UPDATE, DELETE ON directory_bin TO ROLE $role;"
    grants "$@"
  } | isql-fb -q -b -e 2> >(grep -v 'is not granted to PUBLIC' >&2) >/dev/null
else
  {
    echo "CONNECT $(sql_string "$address");"
    grants "$@"
  } | isql-fb -q -b -e >/dev/null
fi
