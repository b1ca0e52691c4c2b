/* The triggers write the record of changes whoever changes the directory; the copies read it
   and prune it, and keep how far it was pruned. Everyone who may open a local file may do so, as
   with the directory itself; on a server the role takes the place of PUBLIC. */
GRANT INSERT ON directory_changes TO TRIGGER directory_changed;
GRANT USAGE ON SEQUENCE gen_directory_changes TO TRIGGER directory_changed;
GRANT SELECT, DELETE ON directory_changes TO PUBLIC;
GRANT SELECT, INSERT, UPDATE ON directory_changes_pruned TO PUBLIC;
