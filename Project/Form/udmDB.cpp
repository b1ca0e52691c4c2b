#include "udmDB.h"

#include "codec/Win1251.h"
#include "gui/MessageBox.h"
#include "uDBDirectory.h"
#include "uGlobals.h"

#include <QString>
#include <cstdlib>
#include <filesystem>

TdmDB::TdmDB() : trDirectoryRead(&DB) {
    fb::PrepareEmbeddedEngine();
    trDirectoryRead.Params() = ReadTransactionParams();
}

bool TdmDB::Connect() {
    const QString path = QString::fromLocal8Bit(globals::DBPath.c_str());
    if (!std::filesystem::exists(globals::DBPath)) {
        msg::Error(nullptr, QStringLiteral("Отсутствет файл базы данных!\r\n") + path);
        return false;
    }
    // The embedded engine needs no login; a server takes Firebird's own ISC_USER and
    // ISC_PASSWORD settings.
    const char* user = std::getenv("ISC_USER");
    const char* password = std::getenv("ISC_PASSWORD");
    try {
        DB.Open(globals::DBPath, user ? user : "", password ? password : "", "WIN1251");
    } catch (const fb::Error&) {
        msg::Error(nullptr, QStringLiteral("Не удается открыть файл базы данных!\r\n") + path +
                                QStringLiteral("\r\nПроверьте, возможно уже запущена другая "
                                               "копия этой программы."));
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
