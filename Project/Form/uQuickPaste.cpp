#include "uQuickPaste.h"

#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uGlobals.h"
#include "ufKvFields.h"
#include "ufQuickPaste.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iostream>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How many records the quick paste remembers as used lately.
constexpr size_t RecentCount = 20;
// How long `kavrel --quick-paste` waits for a program it started to take requests: the program
// may ask for a server's password first.
constexpr auto StartLimit = std::chrono::seconds(60);
constexpr int AnswerMilliseconds = 5000;
const QByteArray RequestWord = "quick-paste";
// A request arrives at once: a connection that sends none in this time is not kept open.
constexpr int IdleMilliseconds = 3000;

bool WaylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool SameUser(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == getuid();
}

// A message as a terminal shows it: one line feed per break.
std::string ErrorStreamText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toLocal8Bit().toStdString();
}

std::vector<int> ReadIds(const std::string& text) {
    std::vector<int> ids;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        try {
            ids.push_back(std::stoi(item));
        } catch (const std::exception&) {
            // A hand-edited value that is no Id is skipped.
        }
    return ids;
}

std::string WriteIds(const std::vector<int>& ids) {
    std::string text;
    for (const int id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// Hands the request to the copy that listens; false when none answers.
bool Send(const QString& name, x11::TWindow target) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(RequestWord + ' ' + QByteArray::number(qulonglong(target)) + '\n');
    if (!socket.waitForBytesWritten(1000)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(AnswerMilliseconds)) return false;
    return socket.readLine().trimmed() == "ok";
}

} // namespace

TQuickPaste::TQuickPaste(QWidget* owner, TDirectorySession& session)
    : FOwner(owner), FWindow(std::make_unique<TfQuickPaste>(session)),
      FRecent(ReadIds(globals::QuickPasteRecent)), FDatabase(globals::Database) {
    if (!x11::ParseKeys(globals::QuickPasteKeys, FPasteKeys))
        x11::ParseKeys(globals::DefaultQuickPasteKeys, FPasteKeys);
    connect(FWindow.get(), &TfQuickPaste::Chosen, this, &TQuickPaste::Chosen);
    connect(FWindow.get(), &TfQuickPaste::Dismissed, this, &TQuickPaste::Dismissed);
}

TQuickPaste::~TQuickPaste() = default;

void TQuickPaste::Start() {
    privatefolder::TCheck refused;
    const QString name = ServerName(&refused);
    // The first copy takes the combination and the requests; a second one (another database of
    // the same user) leaves both to it and says nothing.
    if (!name.isEmpty() && AnotherCopyAnswers(name)) return;
    QString sentence;
    const std::string notice = TakeShortcut(sentence);
    Listen(name);
    FWindow->Prepare();
    // Said at every start while it lasts: someone else's folder is no setting the user chose.
    if (!refused.Ok()) {
        const QString text = RefusalText(refused);
        std::cerr << ErrorStreamText(text) << std::endl;
        QTimer::singleShot(0, FOwner, [owner = FOwner, text] { msg::Information(owner, text); });
    }
    if (notice == globals::QuickPasteNotice) return;
    // Told once: again only when what keeps the combination changes.
    globals::QuickPasteNotice = notice;
    if (!notice.empty())
        QTimer::singleShot(0, FOwner,
                           [owner = FOwner, sentence] { msg::Information(owner, sentence); });
}

std::string TQuickPaste::TakeShortcut(QString& sentence) {
    const QString shortcut = codec::ToQt(globals::QuickPasteShortcut);
    const QString command =
        QCoreApplication::applicationFilePath() + QStringLiteral(" --quick-paste");
    const QString instead =
        QStringLiteral("\r\n\r\nВместо него назначьте команду\r\n%1\r\nсочетанию клавиш в "
                       "настройках клавиатуры рабочего стола: она открывает то же окно быстрой "
                       "вставки.")
            .arg(command);
    if (WaylandSession() || QGuiApplication::platformName() == QStringLiteral("wayland")) {
        if (shortcut.isEmpty()) return {};
        sentence = QStringLiteral("В сеансе Wayland программа не может занять сочетание клавиш "
                                  "%1 для быстрой вставки.")
                       .arg(shortcut) +
                   instead +
                   QStringLiteral("\r\nВыбранный текст будет в буфере обмена: вставьте его "
                                  "клавишами Ctrl+V.");
        return "wayland";
    }
    // Only an X11 desktop has a combination to take and keys to type (not so a test's offscreen
    // display).
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return {};
    FDesktop = x11::TDesktop::Open();
    if (!FDesktop) return {};
    FCanPaste = FDesktop->CanType();
    if (shortcut.isEmpty()) return {};
    x11::TKeys keys;
    x11::TDesktop::TGrab grab = x11::TDesktop::TGrab::NoKey;
    if (x11::ParseKeys(globals::QuickPasteShortcut, keys))
        grab = FDesktop->Grab(keys, [this](x11::TWindow active, unsigned long time) {
            QMetaObject::invokeMethod(
                this, [this, active, time] { Open(active, time); }, Qt::QueuedConnection);
        });
    switch (grab) {
    case x11::TDesktop::TGrab::Taken:
        return {};
    case x11::TDesktop::TGrab::Busy:
        sentence = QStringLiteral("Сочетание клавиш %1 для быстрой вставки занято другой "
                                  "программой. Другое сочетание можно указать в файле "
                                  "kavrel.ini (ключ QuickPasteShortcut).");
        break;
    case x11::TDesktop::TGrab::NoKey:
        sentence = QStringLiteral("Сочетание клавиш «%1» для быстрой вставки (ключ "
                                  "QuickPasteShortcut в файле kavrel.ini) не распознано. Пример "
                                  "записи: Ctrl+Alt+Space.");
        break;
    }
    sentence = sentence.arg(shortcut) + instead;
    return (grab == x11::TDesktop::TGrab::Busy ? "busy " : "unknown ") +
           globals::QuickPasteShortcut;
}

void TQuickPaste::Open(x11::TWindow target, unsigned long time) {
    // The records used lately belong to the database they were used on.
    if (globals::Database != FDatabase) {
        FDatabase = globals::Database;
        FRecent.clear();
        globals::QuickPasteRecent.clear();
    }
    const bool shown = FWindow->isVisible();
    // Asked again while it shows: the keyboard still goes back to where it first came from.
    if (!shown || target != x11::TWindow(FWindow->winId())) FTarget = target;
    if (!shown) {
        FWindow->SetRecent(FRecent);
        FWindow->Popup(QCursor::pos());
    }
    FWindow->raise();
    FWindow->activateWindow();
    // Asked for as a task bar asks, with the time of the key press: the window manager's rules
    // against windows that take the keyboard by themselves would keep it where it was.
    if (FDesktop) FDesktop->Activate(x11::TWindow(FWindow->winId()), time);
}

void TQuickPaste::Chosen(int id, const std::string& chosen) {
    std::string text = chosen;
    // Escape in the fields' window pastes nothing, as Escape here does.
    if (!FillKvFieldsAsked(FWindow.get(), {&text})) {
        FWindow->hide();
        Dismissed();
        return;
    }
    // Stored text breaks lines with CR LF; programs here paste one line feed per break.
    QGuiApplication::clipboard()->setText(codec::ToQt(text)
                                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                              .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    FRecent.erase(std::remove(FRecent.begin(), FRecent.end(), id), FRecent.end());
    FRecent.insert(FRecent.begin(), id);
    if (FRecent.size() > RecentCount) FRecent.resize(RecentCount);
    globals::QuickPasteRecent = WriteIds(FRecent);
    emit Pasted(text);
    if (FDesktop && FCanPaste && FTarget != 0) {
        FWindow->hide();
        FDesktop->Type(FTarget, FPasteKeys, nullptr);
        return;
    }
    FWindow->ShowNote(QStringLiteral("Текст в буфере обмена: нажмите %1 там, куда его нужно "
                                     "вставить.")
                          .arg(codec::ToQt(globals::QuickPasteKeys)));
}

void TQuickPaste::Dismissed() {
    if (FDesktop && FTarget != 0) FDesktop->Activate(FTarget, 0);
}

// ---- The requests of `kavrel --quick-paste` ----

QString TQuickPaste::ServerName(privatefolder::TCheck* refused) {
    std::string folder = privatefolder::RuntimeFolder();
    if (folder.empty()) {
        folder = privatefolder::TempFolder() + "/kavrel-" + std::to_string(getuid());
        const privatefolder::TCheck check = privatefolder::Make(folder);
        if (!check.Ok()) {
            if (refused) *refused = check;
            return {};
        }
    }
    // One copy per display: a request from one desktop never opens a window on another.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    for (QChar& c : display)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-') c = u'_';
    return QFile::decodeName(folder.c_str()) + QStringLiteral("/kavrel-quick-paste-") + display;
}

QString TQuickPaste::RefusalText(const privatefolder::TCheck& refused) {
    return QStringLiteral("Команда «kavrel --quick-paste» не сможет открыть быструю вставку этой "
                          "программы: папка для связи с ней небезопасна.\r\n") +
           QFile::decodeName(refused.Path.c_str()) + QStringLiteral("\r\n") +
           QString::fromStdString(privatefolder::Describe(refused.Problem)) +
           QStringLiteral("\r\nУдалите эту папку (если она не ваша, попросите об этом "
                          "администратора компьютера) и запустите программу снова.");
}

bool TQuickPaste::AnotherCopyAnswers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(500);
}

void TQuickPaste::Listen(const QString& name) {
    if (name.isEmpty()) return;
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // No copy answered: a socket left behind by one that ended is removed.
    if (!FServer->listen(name)) {
        QLocalServer::removeServer(name);
        if (!FServer->listen(name)) {
            FServer.reset();
            return;
        }
    }
    connect(FServer.get(), &QLocalServer::newConnection, this, &TQuickPaste::Serve);
}

void TQuickPaste::Serve() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        QTimer::singleShot(IdleMilliseconds, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A request is one short line.
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const QList<QByteArray> words = socket->readLine(64).trimmed().split(' ');
            bool number = false;
            const qulonglong target = words.size() == 2 ? words[1].toULongLong(&number) : 0;
            if (words.value(0) != RequestWord || !number) {
                socket->abort();
                return;
            }
            socket->write("ok\n");
            socket->disconnectFromServer();
            Open(x11::TWindow(target), 0);
        });
    }
}

int TQuickPaste::Request() {
    privatefolder::TCheck refused;
    const QString name = ServerName(&refused);
    if (name.isEmpty()) {
        std::cerr << ErrorStreamText(RefusalText(refused)) << std::endl;
        return 1;
    }
    // The window the user is in now, before a program started here takes the keyboard.
    x11::TWindow target = 0;
    if (!WaylandSession() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        if (const std::unique_ptr<x11::TDesktop> desktop = x11::TDesktop::Open())
            target = desktop->ActiveWindow();
    if (Send(name, target)) return 0;
    qint64 pid = 0;
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QString(), &pid)) {
        std::cerr << "kavrel: the program could not be started\n";
        return 1;
    }
    const auto until = std::chrono::steady_clock::now() + StartLimit;
    while (std::chrono::steady_clock::now() < until) {
        QThread::msleep(200);
        if (Send(name, target)) return 0;
        // It ended without taking requests (no database, the user cancelled): it has said why.
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) return 1;
    }
    std::cerr << "kavrel: the program did not take the quick paste request in time\n";
    return 1;
}
