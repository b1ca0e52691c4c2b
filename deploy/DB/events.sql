/* Every committed change of the directory table wakes the other copies of the program that
   listen for DIRECTORY_CHANGED, and the record of changes (changes.sql) tells them what changed:
   the record, the folder it was in and the folder it is in now. One statement, without a
   terminator: the database scripts run it through isql, and a connection to an older file makes
   it, or brings its older form (the event alone) up to this one. */
CREATE OR ALTER TRIGGER directory_changed FOR directory
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  INSERT INTO directory_changes (change_id, tx, conn, idd, old_parent, new_parent)
  VALUES (NEXT VALUE FOR gen_directory_changes, CURRENT_TRANSACTION, CURRENT_CONNECTION,
          IIF(DELETING, OLD.idd, NEW.idd), IIF(INSERTING, NULL, OLD.id_parent),
          IIF(DELETING, NULL, NEW.id_parent));
  POST_EVENT 'DIRECTORY_CHANGED';
END
