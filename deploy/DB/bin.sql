/* The recycle bin's notes on the records deleted into it: where each came from and when. One
   statement, without a terminator: the server's database script runs it through isql, and the
   program makes it at the first delete into the bin on a file made before the bin existed. */
CREATE TABLE directory_bin (
  idd             INTEGER NOT NULL,
  former_parent   INTEGER NOT NULL,
  former_position INTEGER,
  deleted_at      TIMESTAMP NOT NULL,
  CONSTRAINT pk_directory_bin PRIMARY KEY (idd)
)
