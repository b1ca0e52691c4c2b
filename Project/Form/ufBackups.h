#pragma once
// The backups of the local directory file: when each was made, its size, how many records it
// holds and why it was made; a chosen one can take the directory's place, and a new one can be
// made at once.
#include "ufSimpleForm.h"

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class TfBackups : public TfSimpleForm {
    Q_OBJECT
public:
    // The backups of the file the program has open (globals::DBPath). A database on a server is
    // its administrator's to back up: the window then only says so.
    explicit TfBackups(QWidget* parent = nullptr);

    // A backup took the directory's place: whatever shows the directory reads it anew.
    bool FRestored = false;

    QTreeWidget* lvBackups;
    QPushButton* btnRestore;
    QPushButton* btnMakeBackup;

protected:
    // Escape cancels, as the dialog's own button does (Ctrl+W too, as in every window).
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift) override;

private:
    // Lists the backups anew, newest first, focusing the one at `focusPath` (else the newest).
    void LoadBackups(const std::string& focusPath = {});
    void UpdateControls();
    void actRestoreExecute();
    void actMakeBackupExecute();

    bool FLocal;
    std::vector<std::string> FPaths;
    QLabel* lblFolder;
};
