#include "udmDB.h"

#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "secret/Keyring.h"
#include "uDBBackup.h"
#include "uDBDirectory.h"
#include "uDBDirectoryUnicode.h"
#include "uDBEvents.h"
#include "uGlobals.h"
#include "ufDatabaseConnection.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

TdmDB* dmDB = nullptr;

namespace {

const QString Missing = QStringLiteral("Отсутствет файл базы данных!");
const QString CannotOpen = QStringLiteral("Не удается открыть файл базы данных!");
const QString CannotConnect = QStringLiteral("Не удается подключиться к базе данных!");

void WriteToErrorStream(const QString& text) {
    std::cerr << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString()
              << std::endl;
}

// The box, and the same text on the error stream for whoever started the program from a
// terminal or a script: the program ends without a window after it.
void Report(const QString& text) {
    WriteToErrorStream(text);
    msg::Error(nullptr, text);
}

bool IsEmptyFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::file_size(path, ec) == 0 && !ec;
}

// The line that names the cause of a failed open to the user.
QString CauseText(fb::OpenFailure cause, const std::string& path, bool onServer) {
    using fb::OpenFailure;
    switch (cause) {
    case OpenFailure::NotDatabase:
        return QStringLiteral("Файл не является базой данных или повреждён.");
    case OpenFailure::WrongVersion:
        return QStringLiteral("Файл создан другой версией сервера базы данных.");
    case OpenFailure::Damaged:
        return IsEmptyFile(path) ? QStringLiteral("Файл базы данных пуст.")
                                 : QStringLiteral("Файл базы данных повреждён или обрезан.");
    case OpenFailure::NoAccess:
        return onServer ? QStringLiteral("Сервер не может прочитать файл базы данных.")
                        : QStringLiteral("Нет права на чтение файла базы данных.");
    case OpenFailure::NoWriteAccess:
        return onServer ? QStringLiteral("Сервер не может записывать в файл базы данных.")
                        : QStringLiteral("Нет права на запись в файл базы данных.");
    case OpenFailure::NoServer:
        return QStringLiteral("Нет связи с сервером базы данных. Проверьте имя сервера и порт.");
    case OpenFailure::NoAnswer:
        return QStringLiteral("Сервер базы данных не отвечает: соединение принято, но ответа на "
                              "него нет. Проверьте сеть и работу сервера.");
    case OpenFailure::Login:
        return QStringLiteral("Сервер базы данных не принял имя пользователя или пароль.");
    case OpenFailure::Missing:
        if (onServer) return QStringLiteral("На сервере нет такой базы данных.");
        break;
    case OpenFailure::InUse:
    case OpenFailure::Other:
        break;
    }
    return QStringLiteral("Ядро базы данных сообщает об ошибке.");
}

// Why the engine's lock folder is refused: the folder, what is wrong with it, what to do.
QString LockFolderText(const privatefolder::TCheck& lock) {
    const QString folder = QString::fromLocal8Bit(lock.Path.c_str());
    if (lock.Problem == privatefolder::TProblem::NoAccess)
        return QStringLiteral("Нет права на доступ к папке блокировок ядра базы данных:\r\n") +
               folder;
    return QStringLiteral("Папка блокировок ядра базы данных небезопасна:\r\n") + folder +
           QStringLiteral("\r\n") + QString::fromStdString(privatefolder::Describe(lock.Problem)) +
           QStringLiteral("\r\nЧерез такую папку другой пользователь компьютера может изменить "
                          "ваши файлы. Удалите ее (если она не ваша, попросите об этом "
                          "администратора компьютера) и запустите программу снова.");
}

QString EngineText(const std::string& message) {
    return QString::fromLocal8Bit(message.c_str()).replace(QChar('\n'), QStringLiteral("\r\n"));
}

} // namespace

std::string ConnectUser(const std::string& user) {
    const char* env = std::getenv("ISC_USER");
    return env && *env ? env : user;
}

std::string ConnectPassword(const std::string& database, const std::string& user) {
    if (std::string env = fb::EnvironmentPassword(); !env.empty()) return env;
    return keyring::Lookup(database, user).value_or(std::string());
}

TdmDB::TdmDB() : trDirectoryRead(&DB) {
    fb::PrepareEmbeddedEngine();
    trDirectoryRead.Params() = ReadTransactionParams();
    dmDB = this;
}

TdmDB::~TdmDB() {
    if (dmDB == this) dmDB = nullptr;
}

bool TdmDB::OpenDirectory(fb::Attachment& db, const std::string& database, const std::string& user,
                          const std::string& password, const std::string& role, QString& error,
                          std::optional<fb::OpenFailure>* cause, fb::Transaction* read) {
    const bool onServer = !database.empty();
    const std::string& address = onServer ? database : globals::DBPath;
    const QString where = QString::fromLocal8Bit(address.c_str());
    const QString failed = onServer ? CannotConnect : CannotOpen;
    if (!onServer)
        if (const privatefolder::TCheck lock = fb::PrepareEmbeddedEngine(); !lock.Ok()) {
            error = CannotOpen + "\r\n" + where + "\r\n" + LockFolderText(lock);
            return false;
        }
    if (!onServer && !std::filesystem::exists(address)) {
        error = Missing + "\r\n" + where;
        return false;
    }
    try {
        db.Open(address, user, password, "UTF8", onServer ? role : std::string());
    } catch (const fb::OpenError& e) {
        if (cause) *cause = e.Cause();
        if (e.Cause() == fb::OpenFailure::Missing && !onServer)
            error = Missing + "\r\n" + where;
        else if (e.Cause() == fb::OpenFailure::InUse)
            error = CannotOpen + "\r\n" + where +
                    QStringLiteral("\r\nПроверьте, возможно уже запущена другая копия этой "
                                   "программы.");
        else if (e.Cause() == fb::OpenFailure::NoAnswer)
            // The client's own words would call the silence a refusal.
            error = failed + "\r\n" + where + "\r\n" + CauseText(e.Cause(), address, onServer);
        else
            error = failed + "\r\n" + where + "\r\n" + CauseText(e.Cause(), address, onServer) +
                    "\r\n" + EngineText(e.what());
        return false;
    }
    if (const TDBResult prepared = PrepareDirectoryDatabase(db, read); !prepared) {
        const std::string& reason = prepared.Failure.Text;
        error = prepared.Failure.Kind == TFailureKind::NoPermission
                    ? failed + "\r\n" + where +
                          QStringLiteral("\r\nУ пользователя нет прав на работу со справочником "
                                         "в этой базе данных.\r\n") +
                          EngineText(reason)
                    : QStringLiteral("Не удается подготовить файл базы данных к работе!\r\n") +
                          where + QStringLiteral("\r\n") + codec::ToQt(reason);
        db.Drop();
        return false;
    }
    return true;
}

bool TdmDB::Connect() {
    const std::string user = ConnectUser(globals::DatabaseUser);
    const std::string role = globals::DatabaseRole.empty() && !globals::Database.empty()
                                 ? std::string(globals::DefaultDatabaseRole)
                                 : globals::DatabaseRole;
    QString error;
    if (globals::Database.empty()) {
        // The embedded engine needs no login; Firebird's own settings are passed on all the same.
        std::optional<fb::OpenFailure> cause;
        FUser = user;
        FPassword = fb::EnvironmentPassword();
        FDatabase.clear();
        FRole.clear();
        if (OpenDirectory(DB, {}, FUser, FPassword, {}, error, &cause, &trDirectoryRead))
            return true;
        if (cause == fb::OpenFailure::Damaged || cause == fb::OpenFailure::NotDatabase)
            return OfferRestore(error);
        Report(error);
        return false;
    }
    const std::string password = ConnectPassword(globals::Database, user);
    // Without a password at hand the dialog asks for it: the user is never stranded.
    if (!password.empty() && Open(globals::Database, user, password, role, error)) return true;
    return ChooseDatabase(nullptr, error);
}

bool TdmDB::Open(const std::string& database, const std::string& user, const std::string& password,
                 const std::string& role, QString& error) {
    // Also after a failure, what the user chose is what a reconnect tries again.
    FDatabase = database;
    FUser = user;
    FPassword = password;
    FRole = role;
    DB.Drop();
    return OpenDirectory(DB, FDatabase, FUser, FPassword, FRole, error, nullptr, &trDirectoryRead);
}

bool TdmDB::Reconnect(QString& error) {
    DB.Drop();
    return OpenDirectory(DB, FDatabase, FUser, FPassword, FRole, error, nullptr, &trDirectoryRead);
}

bool TdmDB::OfferRestore(const QString& error) {
    if (ListBackups(globals::DBPath).empty()) {
        Report(error);
        return false;
    }
    WriteToErrorStream(error);
    msg::Box box;
    box.caption = QStringLiteral("Error");
    box.icon = msg::Icon::Error;
    box.buttons = msg::Buttons::OkCancel;
    box.okText = QStringLiteral("Да");
    box.cancelText = QStringLiteral("Нет");
    box.text = error + QStringLiteral("\r\n\r\nВосстановить справочник из последней исправной "
                                      "резервной копии? Этот файл останется в папке резервных "
                                      "копий.");
    if (msg::Show(nullptr, box) != msg::Result::Ok) return false;
    TDBBackupInfo used;
    try {
        used = RestoreNewestBackup(globals::DBPath);
    } catch (const fb::Error& e) {
        Report(QStringLiteral("Не удалось восстановить справочник из резервной копии.\r\n") +
               QString::fromLocal8Bit(e.what()));
        return false;
    }
    QString reopened;
    if (!Reconnect(reopened)) {
        Report(reopened);
        return false;
    }
    msg::Information(nullptr, QStringLiteral("Справочник восстановлен из резервной копии от ") +
                                  QString::fromLatin1(BackupTimeText(used.Made)) + QStringLiteral("."));
    return true;
}

bool TdmDB::RestoreBackup(const std::string& backupPath, QString& error) {
    std::string restored;
    try {
        restored = PrepareRestore(backupPath, globals::DBPath);
    } catch (const fb::Error& e) {
        error = QStringLiteral("Не удалось восстановить справочник из резервной копии.\r\n") +
                QString::fromLocal8Bit(e.what());
        return false;
    }
    return PutInPlace(restored,
                      QStringLiteral("Не удалось заменить файл базы данных восстановленным.\r\n"),
                      error);
}

bool TdmDB::PutInPlace(const std::string& file, const QString& failed, QString& error) {
    DB.Drop();
    bool replaced = true;
    try {
        ReplaceDatabase(file, globals::DBPath);
    } catch (const fb::Error& e) {
        replaced = false;
        error = failed + QString::fromLocal8Bit(e.what());
    }
    QString reopened;
    if (!Reconnect(reopened)) {
        error = replaced ? reopened : error + QStringLiteral("\r\n") + reopened;
        return false;
    }
    return replaced;
}

bool TdmDB::ConvertToUnicode(QString& error) {
    const QString failed =
        QStringLiteral("Не удалось перевести справочник в Юникод. Справочник не изменен.\r\n");
    std::string copy;
    try {
        copy = PrepareCopy(globals::DBPath, TBackupReason::BeforeUnicode);
        fb::Attachment converted;
        converted.Open(copy, FUser, FPassword);
        ConvertDirectoryToUnicode(converted);
        converted.Close();
    } catch (const std::exception& e) {
        std::error_code ec;
        if (!copy.empty()) std::filesystem::remove(copy, ec);
        error = failed + QString::fromLocal8Bit(e.what());
        return false;
    }
    return PutInPlace(copy, failed, error);
}

bool TdmDB::ChooseDatabase(QWidget* parent, const QString& failure) {
    QString error = failure;
    for (;;) {
        TfDatabaseConnection dialog(parent);
        dialog.ShowFailure(error);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The dialog tried the connection; this opens it for the program.
        if (Open(dialog.FDatabase, dialog.FUser, dialog.FPassword, dialog.FRole, error))
            return true;
    }
}
