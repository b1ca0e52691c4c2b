#pragma once
// The application object: an exception that leaves an event handler is shown in the
// application's standard error box and the program goes on, as a desktop user expects.
#include <QApplication>
#include <functional>

class QLocale;
class QTranslator;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box for an exception that reached the application.
    static void ShowException(const QString& message);
};

// Qt's own translations for the language of `locale` (the desktop's, as a rule), so that what
// the widget set itself writes (the file dialogs, an edit's menu) speaks it; the program's own
// texts, the message boxes' captions and buttons among them, are never looked up in them. The
// translator belongs to the application; none when there is no translation for the language.
QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale);

// Calls `handler` whenever the application is about to wait for events (it is idle).
// The connection lives as long as `context`.
void OnApplicationIdle(QObject* context, std::function<void()> handler);
