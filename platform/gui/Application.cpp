#include "Application.h"

#include "MessageBox.h"
#include "codec/Codec.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <exception>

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
    return false;
}

void TApplication::ShowException(const QString& message) {
    msg::Show(QApplication::activeWindow(),
              {QApplication::applicationDisplayName(), message, msg::Icon::Error, msg::Buttons::Ok});
}

void OnApplicationIdle(QObject* context, std::function<void()> handler) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (dispatcher)
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                         std::move(handler));
}
