/* The bin's notes change with the records they tell of; the record of changes names the bin
   (folder -1) for them, so that a copy showing the bin or the top level (the bin's row) reads
   it again. One statement, without a terminator, as events.sql. */
CREATE OR ALTER TRIGGER directory_bin_changed FOR directory_bin
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  INSERT INTO directory_changes (change_id, tx, conn, idd, old_parent, new_parent)
  VALUES (NEXT VALUE FOR gen_directory_changes, CURRENT_TRANSACTION, CURRENT_CONNECTION,
          IIF(DELETING, OLD.idd, NEW.idd), -1, -1);
  POST_EVENT 'DIRECTORY_CHANGED';
END
