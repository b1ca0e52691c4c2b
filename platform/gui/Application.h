#pragma once
// The application object: an exception that leaves an event handler is shown in the
// application's standard error box and the program goes on, as a desktop user expects.
#include <QApplication>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box for an exception that reached the application.
    static void ShowException(const QString& message);
};

// Calls `handler` whenever the application is about to wait for events (it is idle).
// The connection lives as long as `context`.
void OnApplicationIdle(QObject* context, std::function<void()> handler);
