// The launcher: shows the product's title screen and starts the product program.
#include "gui/Application.h"
#include "uGlobals.h"
#include "ufStart.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    globals::TGlobalsScope settings;
    TApplication app(argc, argv);
    // The installed menu entry: desktops find its name and icon for the launcher's window.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.kirven.kavrel.start"));
    TfStart fStart;
    fStart.show();
    return app.exec();
}
