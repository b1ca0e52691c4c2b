#!/usr/bin/env bash
# The directory's database on a Firebird server, for a team.
#
#   server-db.sh create HOST[/PORT]:PATH [USER...]  creates the database from the project's DDL,
#                                                   the role and grants the role to the users
#   server-db.sh adopt FILE HOST[/PORT]:PATH [USER...]
#                                                   brings a directory file (DB.fdb, made by any
#                                                   version of the program) onto the server with
#                                                   every record and Id, adds what the team needs
#                                                   and grants the role to the users
#   server-db.sh upgrade HOST[/PORT]:PATH [USER...] adds to a directory already on the server
#                                                   what the team needs (made by an older version
#                                                   or by hand: the change trigger, without which
#                                                   others' changes show only after a delay, and
#                                                   the record of changes, without which every
#                                                   copy looks through the whole directory for
#                                                   them)
#   server-db.sh grant HOST[/PORT]:PATH USER...     grants the role to more users
#   server-db.sh unicode HOST[/PORT]:PATH [BACKUP]  converts a directory made before Unicode
#                                                   (text columns WIN1251) to hold every
#                                                   character, after a backup into BACKUP
#                                                   (default: a file in the current folder
#                                                   named by the database and the time)
#
# Runs as the server's administrator (or the owner of the database): Firebird's own ISC_USER
# (default SYSDBA) and ISC_PASSWORD settings, so that no password shows on a command line.
# The users must exist on the server. The program needs nothing but the role's rights: reading
# and writing the directory's tables (the records and the bin's notes), drawing Ids from its
# generator, and reading and pruning the record of changes that its triggers write. Neither create nor adopt ever overwrites a database that is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lock-folder.sh"
role=${KAVREL_ROLE:-KAVREL_USER}
usage() {
  echo "usage: $0 create ADDRESS [USER...] | adopt FILE ADDRESS [USER...] |" \
    "upgrade ADDRESS [USER...] | grant ADDRESS USER... | unicode ADDRESS [BACKUP]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
command=$1
shift
case $command in
  create | upgrade) address=$1; shift ;;
  adopt) [ $# -ge 2 ] || usage; file=$1 address=$2; shift 2 ;;
  grant) address=$1; shift; [ $# -ge 1 ] || usage ;;
  unicode) address=$1; shift; [ $# -le 1 ] || usage ;;
  *) usage ;;
esac
# The role's name goes into statements as it is.
[[ $role =~ ^[A-Za-z][A-Za-z0-9_]*$ ]] || { echo "server-db: bad role name $role" >&2; exit 2; }
role=${role^^}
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

# Runs the statement when the system table's row that WHERE names is missing.
when_missing() { # TABLE_AND_CONDITION STATEMENT
  printf '  IF (NOT EXISTS (SELECT 1 FROM %s)) THEN\n    EXECUTE STATEMENT %s;\n' "$1" \
    "$(sql_string "$2")"
}

# Each statement of a file whose statements end with a semicolon at the end of a line.
statements() {
  awk 'BEGIN { RS = ";\n" } /[^[:space:]]/ { sub(/^[[:space:]]*(\/\*([^*]|\*+[^*\/])*\*+\/[[:space:]]*)?/, ""); print; printf "%c", 0 }' "$1"
}

# What a team needs on the directory's tables, added where missing (an older file lacks some):
# the folder index, the bin's table, the record of changes and the change triggers that write it,
# the role; the generator moved up when it lags behind the Ids; then the rights of the role
# alone. The table may have been opened to everyone for a file that a single user keeps on his
# own machine: that is taken back. Structure goes in before what uses it, each step committed.
team() {
  echo "SET TERM ^ ;"
  echo "EXECUTE BLOCK AS"
  echo "  DECLARE top_id INTEGER;"
  echo "  DECLARE drawn BIGINT;"
  echo "BEGIN"
  when_missing "rdb\$indices WHERE rdb\$index_name = 'IX_DIRECTORY_PARENT_ORDER'" \
    "CREATE INDEX ix_directory_parent_order ON directory (id_parent, order_position)"
  when_missing "rdb\$relations WHERE rdb\$relation_name = 'DIRECTORY_BIN'" \
    "$(cat "$root/deploy/DB/bin.sql")"
  when_missing "rdb\$roles WHERE rdb\$role_name = '$role'" "CREATE ROLE $role"
  echo "  SELECT COALESCE(MAX(idd), 0) FROM directory INTO top_id;"
  echo "  drawn = GEN_ID(gen_directory_id, 0);"
  echo "  IF (drawn < top_id) THEN drawn = GEN_ID(gen_directory_id, top_id - drawn);"
  echo "END^"
  echo "SET TERM ; ^"
  echo "COMMIT;"
  # The record of changes, a statement at a time: the table before its index.
  local statement name
  while IFS= read -r -d '' statement; do
    name=$(sed -n 's/^CREATE \(TABLE\|INDEX\|SEQUENCE\) \([a-z_]*\).*/\2/p' <<<"$statement" | head -1)
    case $statement in
      "CREATE INDEX"*) echo "SET TERM ^ ;"; echo "EXECUTE BLOCK AS BEGIN"
        when_missing "rdb\$indices WHERE rdb\$index_name = '${name^^}'" "$statement" ;;
      "CREATE SEQUENCE"*) echo "SET TERM ^ ;"; echo "EXECUTE BLOCK AS BEGIN"
        when_missing "rdb\$generators WHERE rdb\$generator_name = '${name^^}'" "$statement" ;;
      *) echo "SET TERM ^ ;"; echo "EXECUTE BLOCK AS BEGIN"
        when_missing "rdb\$relations WHERE rdb\$relation_name = '${name^^}'" "$statement" ;;
    esac
    echo "END^"
    echo "SET TERM ; ^"
    echo "COMMIT;"
  done < <(statements "$root/deploy/DB/changes.sql")
  # The triggers in their present form, whatever form they had.
  printf 'SET TERM ^ ;\n%s\n^\n%s\n^\nSET TERM ; ^\nCOMMIT;\n' \
    "$(cat "$root/deploy/DB/events.sql")" "$(cat "$root/deploy/DB/bin_events.sql")"
  cat "$root/deploy/DB/changes_grants.sql" "$root/deploy/DB/bin_changes_grants.sql"
  echo "COMMIT;"
  echo "REVOKE ALL ON directory FROM PUBLIC;"
  echo "REVOKE ALL ON directory_bin FROM PUBLIC;"
  echo "REVOKE ALL ON directory_changes FROM PUBLIC;"
  echo "REVOKE ALL ON directory_changes_pruned FROM PUBLIC;"
  echo "REVOKE USAGE ON GENERATOR gen_directory_id FROM PUBLIC;"
  echo "GRANT SELECT, INSERT, UPDATE, DELETE ON directory TO ROLE $role;"
  echo "GRANT USAGE ON GENERATOR gen_directory_id TO ROLE $role;"
  echo "GRANT SELECT, INSERT, UPDATE, DELETE ON directory_bin TO ROLE $role;"
  echo "GRANT SELECT, DELETE ON directory_changes TO ROLE $role;"
  echo "GRANT SELECT, INSERT, UPDATE ON directory_changes_pruned TO ROLE $role;"
}

# isql, quiet on the revokes of rights that were never given.
run_isql() {
  isql-fb -q -b -e 2> >(grep -v 'is not granted to PUBLIC' >&2) >/dev/null
}

# One value of a query's first row, without the blanks isql pads it with.
query_value() { # SELECT
  printf 'CONNECT %s;\nSET HEADING OFF;\n%s;\n' "$(sql_string "$address")" "$1" |
    isql-fb -q -b | tr -d ' \r\n'
}

# The program converts a local file with the same statements (Project/Unit/uDBDirectoryUnicode):
# new UTF8 columns in a transaction of their own (a conversion stopped after it leaves the
# directory working, and the next one takes them again), then in one transaction the texts
# copied, the old columns dropped and the new ones given their names and places.
unicode() {
  local charset place_title place_description
  charset=$(query_value "SELECT TRIM(c.rdb\$character_set_name) FROM rdb\$relation_fields r JOIN rdb\$fields f ON f.rdb\$field_name = r.rdb\$field_source JOIN rdb\$character_sets c ON c.rdb\$character_set_id = f.rdb\$character_set_id WHERE r.rdb\$relation_name = 'DIRECTORY' AND r.rdb\$field_name = 'TITLE'")
  if [ "$charset" = UTF8 ]; then
    echo "server-db: $address holds Unicode already"
    return 0
  fi
  [ "$charset" = WIN1251 ] || { echo "server-db: $address holds no directory ($charset)" >&2; exit 1; }
  local backup=${1:-$PWD/$(basename "${address##*:}" .fdb)-before-unicode-$(date +%Y.%m.%d-%H.%M.%S).fbk}
  if ! gbak -b -g "$address" "$backup"; then
    echo "server-db: no backup of $address could be made; nothing was changed" >&2
    exit 1
  fi
  place_title=$(query_value "SELECT rdb\$field_position + 1 FROM rdb\$relation_fields WHERE rdb\$relation_name = 'DIRECTORY' AND rdb\$field_name = 'TITLE'")
  place_description=$(query_value "SELECT rdb\$field_position + 1 FROM rdb\$relation_fields WHERE rdb\$relation_name = 'DIRECTORY' AND rdb\$field_name = 'DESCRIPTION'")
  {
    echo "CONNECT $(sql_string "$address");"
    echo "SET TERM ^ ;"
    echo "EXECUTE BLOCK AS"
    echo "BEGIN"
    when_missing "rdb\$relation_fields WHERE rdb\$relation_name = 'DIRECTORY' AND rdb\$field_name = 'TITLE_UTF8'" \
      "ALTER TABLE directory ADD title_utf8 VARCHAR(1000) CHARACTER SET UTF8"
    when_missing "rdb\$relation_fields WHERE rdb\$relation_name = 'DIRECTORY' AND rdb\$field_name = 'DESCRIPTION_UTF8'" \
      "ALTER TABLE directory ADD description_utf8 BLOB SUB_TYPE TEXT CHARACTER SET UTF8"
    echo "END^"
    echo "SET TERM ; ^"
    echo "COMMIT;"
    echo "SET AUTODDL OFF;"
    echo "UPDATE directory SET title_utf8 = title, description_utf8 = description;"
    echo "ALTER TABLE directory DROP title, DROP description;"
    echo "ALTER TABLE directory ALTER title_utf8 TO title, ALTER description_utf8 TO description;"
    echo "ALTER TABLE directory ALTER title POSITION $place_title, ALTER description POSITION $place_description;"
    echo "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8;"
    echo "COMMIT;"
  } | run_isql || {
    echo "server-db: $address was not converted and is as it was; the backup is $backup" >&2
    exit 1
  }
  echo "server-db: $address holds Unicode now (backup before: $backup)."
  echo "Copies of the program older than this one can no longer store or read characters" \
    "outside Windows-1251 in it: install this version on every computer of the team."
}

case $command in
  unicode) unicode "$@" ;;
  create)
    {
      echo "SET NAMES UTF8;"
      echo "CREATE DATABASE $(sql_string "$address") DEFAULT CHARACTER SET UTF8;"
      cat "$root/deploy/DB/directory.sql"
      team
      grants "$@"
    } | run_isql
    ;;
  adopt)
    [ -f "$file" ] || { echo "server-db: no file $file" >&2; exit 2; }
    # The file is read by the embedded engine, whose lock files go where this user may write.
    use_own_lock_folder server-db || exit 1
    # A backup and its restore on the server: the file may come from another engine version or
    # machine, and the server may not see this machine's files. The restore refuses a database
    # that is already there.
    if ! gbak -b -g "$file" stdout | gbak -c stdin "$address"; then
      # gbak said why above: a database already there, the file held by a running program...
      echo "server-db: $file was not brought onto $address" >&2
      exit 1
    fi
    {
      echo "CONNECT $(sql_string "$address");"
      team
      grants "$@"
    } | run_isql
    ;;
  upgrade)
    {
      echo "CONNECT $(sql_string "$address");"
      team
      grants "$@"
    } | run_isql
    ;;
  grant)
    {
      echo "CONNECT $(sql_string "$address");"
      grants "$@"
    } | isql-fb -q -b -e >/dev/null
    ;;
esac
