/*
 * Guards event delivery against exceptions, loads the widget set's translations and ties an idle
 * handler to the calling thread's event dispatcher.
 */
#include "Application.h"

#include "MessageBox.h"
#include "codec/Codec.h"

#include <QAbstractEventDispatcher>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>
#include <exception>
#include <memory>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // Our own messages are Windows-1251 text, like every string of the program.
        ShowException(codec::ToQt(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown exception"));
    }
    // An event whose handler threw is reported as not handled.
    return false;
}

void TApplication::ShowException(const QString& message) {
    msg::Show(QApplication::activeWindow(),
              {QApplication::applicationDisplayName(), message, msg::Icon::Error, msg::Buttons::Ok});
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    // For de_DE this tries qtbase_de_DE.qm, then qtbase_de.qm; on failure the unique_ptr frees the
    // translator.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    // The application owns it from here: the unique_ptr must release it below, or the installed
    // translator would die on return.
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.get());
    return translator.release();
}

void OnApplicationIdle(QObject* context, std::function<void()> handler) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // Without a dispatcher, as before the application object exists, nothing is connected and the
    // handler never runs.
    if (dispatcher)
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                         std::move(handler));
}
