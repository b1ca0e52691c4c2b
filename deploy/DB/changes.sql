/* The record of changes: one row for every record that a transaction inserted, changed or
   deleted (written by the change triggers), so that the other copies of the program read what
   changed from it, by transaction, instead of looking at the whole directory. Its oldest rows are
   pruned by the copies themselves; DIRECTORY_CHANGES_PRUNED remembers how far, so that a copy
   whose last point was pruned reads everything anew. Statements end with a semicolon at the end
   of a line: the database scripts run them through isql, and a connection to an older file makes
   them one by one where they are missing. */
CREATE TABLE directory_changes (
  change_id  BIGINT NOT NULL,
  tx         BIGINT NOT NULL,
  conn       BIGINT NOT NULL,
  idd        INTEGER NOT NULL,
  old_parent INTEGER,
  new_parent INTEGER
);
CREATE INDEX ix_directory_changes_tx ON directory_changes (tx);
CREATE SEQUENCE gen_directory_changes;
CREATE TABLE directory_changes_pruned (
  id         SMALLINT NOT NULL,
  pruned_max BIGINT NOT NULL,
  next_below BIGINT NOT NULL,
  next_at    TIMESTAMP NOT NULL,
  CONSTRAINT pk_directory_changes_pruned PRIMARY KEY (id),
  CONSTRAINT ck_directory_changes_pruned CHECK (id = 1)
);
