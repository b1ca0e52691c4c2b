/* The directory's database: one table of records and the generator of their Ids.
   The database itself is created with DEFAULT CHARACTER SET UTF8 by the script that runs
   this file (scripts/create-db.sh); text columns name the character set too. Files made
   before Unicode hold WIN1251 columns; the program converts them on request. */

CREATE TABLE directory (
  idd            INTEGER NOT NULL,
  id_parent      INTEGER DEFAULT 0 NOT NULL,
  order_position INTEGER DEFAULT 0,
  title          VARCHAR(1000) CHARACTER SET UTF8,
  description    BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
  kind           INTEGER DEFAULT 0,
  flags          INTEGER DEFAULT 0,
  CONSTRAINT pk_directory PRIMARY KEY (idd)
);

/* Folder reads and child counts look rows up by their parent; a folder's rows come out of it
   already in their order. The program creates it in files made before it was here. */
CREATE INDEX ix_directory_parent_order ON directory (id_parent, order_position);

CREATE GENERATOR gen_directory_id;

/* The embedded engine opens the file as the user who runs the program, who is seldom the user
   who made it: everyone who may open the file may work with the directory. */
GRANT SELECT, INSERT, UPDATE, DELETE ON directory TO PUBLIC;
GRANT USAGE ON GENERATOR gen_directory_id TO PUBLIC;

COMMIT;
