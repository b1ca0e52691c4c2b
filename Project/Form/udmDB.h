#pragma once
// The database module: the connection to the directory (the local file, or a database on a
// Firebird server for a team) and the shared read transaction that the directory window reads
// folders through.
#include "firebird/Firebird.h"
#include "uDB.h"

#include <QString>
#include <optional>
#include <string>

class QWidget;

class TdmDB {
public:
    TdmDB();
    ~TdmDB();
    TdmDB(const TdmDB&) = delete;
    TdmDB& operator=(const TdmDB&) = delete;

    // Opens the directory the settings name (kavrel.ini: Database, DatabaseUser, DatabaseRole).
    // The local file: on failure the user has been told why: a missing file and a file another
    // copy of the program holds each by a message of its own, any other failure by a line naming
    // its cause with the engine's own message below it. A server that cannot be reached, or
    // whose password is not at hand, opens the connection dialog; false when the user gave up.
    bool Connect();

    // Opens the directory at `database` (empty: the local file) on `db`, readied for work. On
    // false nothing stays open and `error` holds what the user is told: what failed, where, why,
    // and the engine's own message.
    // `cause`, when given, receives why the engine could not open it (unchanged otherwise).
    // `read`, when given, is the read transaction of `db`: started here for the first reads.
    static bool OpenDirectory(fb::Attachment& db, const std::string& database,
                              const std::string& user, const std::string& password,
                              const std::string& role, QString& error,
                              std::optional<fb::OpenFailure>* cause = nullptr,
                              fb::Transaction* read = nullptr);
    // The module's connection on another directory (or the same one anew): the connection and
    // the read transaction before are dropped first. `error` as OpenDirectory's.
    bool Open(const std::string& database, const std::string& user, const std::string& password,
              const std::string& role, QString& error);
    // Opens what was open before again: after a server went away and came back.
    bool Reconnect(QString& error);
    // Puts a backup of the local file in its place: the current file is backed up first and the
    // backup restored beside it while the connection stays; then the connection (and the read
    // transaction) goes for the moment the file is replaced, and the file is opened again. False,
    // with `error` saying why, when the restore failed (the file is then as it was, and open) or
    // the restored file could not be opened.
    bool RestoreBackup(const std::string& backupPath, QString& error);
    // Converts the local file, made before Unicode, to hold every character: a backup first
    // (kept among the others), the conversion on a copy restored from it, and the copy put in
    // the file's place for the moment the connection goes, so that a conversion that fails or
    // is killed leaves the file as it was. False, with `error` saying why, when it failed (the
    // file is then as it was, and open again) or the converted file could not be opened.
    bool ConvertToUnicode(QString& error);
    // The connection dialog, until the user connects (true) or gives up. `failure` tells why it
    // opened, when it opened by itself.
    bool ChooseDatabase(QWidget* parent, const QString& failure);

    // The directory chosen last (open, or lost and to be reopened): the connection string
    // (empty: the local file).
    const std::string& Database() const { return FDatabase; }
    // A server's directory has other users; the local file is this program's alone (the
    // embedded engine lets no other process open it).
    bool HasOtherUsers() const { return !FDatabase.empty(); }
    bool IsOpen() const { return DB.Connected(); }

    fb::Attachment DB;
    // Read committed, record version, no wait, read only: the window only reads through it.
    // Started on first use, never ended while the connection lasts.
    fb::Transaction trDirectoryRead;

private:
    // The local file could not be opened at start: when the engine found it damaged and a
    // backup is there, the error box offers to restore the newest backup that restores. True
    // when one was restored and opened; false when the user declined or it failed (told).
    bool OfferRestore(const QString& error);
    // Puts the file in the local file's place for the moment the connection goes, and opens
    // it. False, with `error` saying why (after `failed` when the file could not be put there).
    bool PutInPlace(const std::string& file, const QString& failed, QString& error);

    std::string FDatabase;
    std::string FUser;
    // Kept in memory only, for a reconnect; never written anywhere.
    std::string FPassword;
    std::string FRole;
};

// The program's database module while it exists.
extern TdmDB* dmDB;

// The user name and password a connection to a server uses: Firebird's own ISC_USER and
// ISC_PASSWORD (fb::EnvironmentPassword) when set, else the given user and the one the keyring
// holds for him (empty when none).
std::string ConnectUser(const std::string& user);
std::string ConnectPassword(const std::string& database, const std::string& user);
