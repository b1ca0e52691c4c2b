#include "udmDB.h"

#include "codec/Win1251.h"
#include "gui/MessageBox.h"
#include "uDBDirectory.h"
#include "uGlobals.h"

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

const QString Missing = QStringLiteral("Отсутствет файл базы данных!");
const QString CannotOpen = QStringLiteral("Не удается открыть файл базы данных!");

// The box, and the same text on the error stream for whoever started the program from a
// terminal or a script: the program ends without a window after it.
void Report(const QString& text) {
    std::cerr << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString()
              << std::endl;
    msg::Error(nullptr, text);
}

bool IsEmptyFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::file_size(path, ec) == 0 && !ec;
}

// The line that names the cause of a failed open to the user.
QString CauseText(fb::OpenFailure cause, const std::string& path) {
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
        return QStringLiteral("Нет права на чтение файла базы данных.");
    case OpenFailure::NoWriteAccess:
        return QStringLiteral("Нет права на запись в файл базы данных.");
    case OpenFailure::NoServer:
        return QStringLiteral("Нет связи с сервером базы данных.");
    case OpenFailure::Login:
        return QStringLiteral("Сервер базы данных не принял имя пользователя или пароль.");
    case OpenFailure::Missing:
    case OpenFailure::InUse:
    case OpenFailure::Other:
        break;
    }
    return QStringLiteral("Ядро базы данных сообщает об ошибке.");
}

} // namespace

TdmDB::TdmDB() : trDirectoryRead(&DB) {
    fb::PrepareEmbeddedEngine();
    trDirectoryRead.Params() = ReadTransactionParams();
}

bool TdmDB::Connect() {
    const QString path = QString::fromLocal8Bit(globals::DBPath.c_str());
    if (!std::filesystem::exists(globals::DBPath)) {
        Report(Missing + "\r\n" + path);
        return false;
    }
    // The embedded engine needs no login; a server takes Firebird's own ISC_USER and
    // ISC_PASSWORD settings.
    const char* user = std::getenv("ISC_USER");
    const char* password = std::getenv("ISC_PASSWORD");
    try {
        DB.Open(globals::DBPath, user ? user : "", password ? password : "", "WIN1251");
    } catch (const fb::OpenError& e) {
        if (e.Cause() == fb::OpenFailure::Missing) {
            Report(Missing + "\r\n" + path);
        } else if (e.Cause() == fb::OpenFailure::InUse) {
            Report(CannotOpen + "\r\n" + path +
                   QStringLiteral("\r\nПроверьте, возможно уже запущена другая копия этой "
                                  "программы."));
        } else {
            const QString engine =
                QString::fromLocal8Bit(e.what()).replace(QChar('\n'), QStringLiteral("\r\n"));
            Report(CannotOpen + "\r\n" + path + "\r\n" + CauseText(e.Cause(), globals::DBPath) +
                   "\r\n" + engine);
        }
        return false;
    }
    if (!PrepareDirectoryDatabase(DB)) {
        msg::Error(nullptr,
                   QStringLiteral("Не удается подготовить файл базы данных к работе!\r\n") + path +
                       QStringLiteral("\r\n") + win1251::ToUnicode(LastCommandError()));
        try {
            DB.Close();
        } catch (const fb::Error&) {
            // The program ends without the connection either way.
        }
        return false;
    }
    return true;
}
