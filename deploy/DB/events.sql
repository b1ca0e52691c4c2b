/* Every committed change of the directory table wakes the other copies of the program that
   listen for DIRECTORY_CHANGED, so that they reread what they show. One statement, without a
   terminator: the database scripts run it through isql, and a connection to an older file
   creates it when it is missing. */
CREATE TRIGGER directory_changed FOR directory
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  POST_EVENT 'DIRECTORY_CHANGED';
END
