#pragma once
// Pasting a wording into any program without leaving it. A key combination taken on the whole
// desktop (QuickPasteShortcut in the settings), or `kavrel --quick-paste` bound to a key in the
// desktop's own keyboard settings, opens the quick paste window (ufQuickPaste.h); the record
// chosen there goes to the clipboard, the keyboard goes back to the window that had it, and the
// paste keys (QuickPasteKeys) are typed there.
//
// One object per program, beside the directory window, for the program's whole run:
//   - Start() once the window shows: takes the combination and listens for `--quick-paste`;
//     where the combination cannot be had, tells the user once what to do instead.
//   - It searches the session's index, which the session keeps current (uDirectorySession.h).
//   - Pasted: what went to the clipboard, for the window's status line.
// `kavrel --quick-paste` hands its request to the running copy through a local socket of the
// user's own (Request), starting the program first when none runs.
#include "core/PrivateFolder.h"
#include "x11/Desktop.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QWidget;
class TDirectorySession;
class TfQuickPaste;

class TQuickPaste : public QObject {
    Q_OBJECT
public:
    // `owner`: the directory window, over which the user is told what cannot be done.
    TQuickPaste(QWidget* owner, TDirectorySession& session);
    ~TQuickPaste() override;

    void Start();
    // Opens the quick paste window to paste into the window `target` (0: none known; the text
    // then waits on the clipboard), asked for at the X server time `time` (0: now).
    void Open(x11::TWindow target = 0, unsigned long time = 0);

    TfQuickPaste* Window() const { return FWindow.get(); }

    // The request of `kavrel --quick-paste`: the exit code of that run. Needs an application
    // object; reads no settings and writes none.
    static int Request();
    // The local socket of the user's copy on this display: in XDG_RUNTIME_DIR when that is the
    // user's own, else in a folder of the user's own in the temporary folder. Empty when that
    // folder is refused (core/PrivateFolder.h), and then why in `refused` when given.
    static QString ServerName(privatefolder::TCheck* refused = nullptr);
    // What the user is told of a refused folder: the requests cannot reach this copy.
    static QString RefusalText(const privatefolder::TCheck& refused);

signals:
    // The text put on the clipboard for the paste.
    void Pasted(const std::string& text);

private:
    // Whether another copy of the program answers on the socket: it takes the requests then.
    static bool AnotherCopyAnswers(const QString& name);
    void Listen(const QString& name);
    void Serve();
    // What keeps the combination from being taken, as a short key for the settings (empty:
    // nothing), with the sentence for the user.
    std::string TakeShortcut(QString& sentence);
    void Chosen(int id, const std::string& text);
    void Dismissed();

    QWidget* FOwner;
    std::unique_ptr<TfQuickPaste> FWindow;
    std::unique_ptr<x11::TDesktop> FDesktop;
    std::unique_ptr<QLocalServer> FServer;
    x11::TKeys FPasteKeys;
    bool FCanPaste = false;
    // The window that had the keyboard when the quick paste was asked for.
    x11::TWindow FTarget = 0;
    // The records pasted lately, newest first, on the database of FDatabase.
    std::vector<int> FRecent;
    std::string FDatabase;
};
