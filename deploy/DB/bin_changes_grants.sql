/* The bin's trigger writes the record of changes as the directory's does. */
GRANT INSERT ON directory_changes TO TRIGGER directory_bin_changed;
GRANT USAGE ON SEQUENCE gen_directory_changes TO TRIGGER directory_bin_changed;
