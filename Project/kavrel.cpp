// The directory program: settings, the database, the picture lists, then the directory window
// as the main window until it closes; the settings are written back at the end.
#include "firebird/Firebird.h"
#include "firebird/Waits.h"
#include "gui/Application.h"
#include "gui/EndSignals.h"
#include "uDB.h"
#include "uDebug.h"
#include "uGlobals.h"
#include "uQuickPaste.h"
#include "uUserDatabase.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "ufRVHelp.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <cstdlib>
#include <memory>
#include <string_view>

int main(int argc, char** argv) {
    // Asked from a desktop's key binding: the running copy opens its quick paste window. Before
    // the settings, which the running copy owns.
    if (argc == 2 && std::string_view(argv[1]) == "--quick-paste") {
        QCoreApplication request(argc, argv);
        return TQuickPaste::Request();
    }
    // Kept in memory from here on: no program the directory starts inherits the password.
    fb::EnvironmentPassword();
    globals::TGlobalsScope settings;
    TExceptionLogScope exceptionLog;
    TApplication app(argc, argv);
    InstallQtTranslations(app, QLocale::system());
    // A wait for a silent server must not keep the program from ending.
    EndOnSignals(&fb::AbandonWaits);
    // The installed menu entry: desktops find its name and icon for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.kirven.kavrel"));
    // The windows are designed in Tahoma, which this desktop rarely has; the closest at hand in
    // width, with Cyrillic letters, stands in for it.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    TdmDB dmDB;
    // An installed program's user starts on a directory of their own, with the demo content.
    PrepareUserDatabase();
    if (!dmDB.Connect()) return EXIT_FAILURE;
    AssignDatabase(&dmDB.DB);
    TdmRes res;
    // A top-level window has a task-bar button of its own on this desktop.
    auto window = std::make_unique<TfDirectory>(
        std::make_unique<TDirectoryFolder>(dmDB.DB, &dmDB.trDirectoryRead));
    // A database that opens but cannot be read has been reported: the program ends, unchanged.
    if (!TfDirectory::OpenDirectory()) return EXIT_FAILURE;
    // Other copies of the program on the same database (a team's server) show each other's
    // changes as they are committed.
    if (dmDB.HasOtherUsers()) window->ListenForChanges();
    window->show();
    window->KeepBackups();
    // Read while the user looks around, so that the first search does not wait for it.
    window->PrepareSearch();
    window->StartQuickPaste();
    const int result = app.exec();
    TfRVHelp::FreeHelp();
    return result;
}
