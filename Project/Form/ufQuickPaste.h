#pragma once
// The quick paste window: a small search window over the whole directory that opens anywhere on
// the desktop, above every window, and hands the chosen record's title or description to its
// owner (uQuickPaste.h), which pastes it into the program the user came from.
//
// It finds records as the directory window's search does (the session's one index and the same
// rules: every word, case and Ё ignored) and shows them as that search shows them. Every search
// runs beside the window, stopped by the next keystroke: the directory window never waits.
#include "ufDirectorySearch.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QTimer;
class TDirectorySession;

class TfQuickPaste : public QWidget {
    Q_OBJECT
public:
    explicit TfQuickPaste(TDirectorySession& session, QWidget* parent = nullptr);
    ~TfQuickPaste() override;

    // Shows the window near the point (kept on the screen that holds it), above every window,
    // with the keyboard in an empty search field and the records used lately below it.
    void Popup(const QPoint& near);
    // The index is read in the background; from then on it is kept ready.
    void Prepare();
    // The records used lately, newest first: shown while the field is empty.
    void SetRecent(std::vector<int> ids);
    // Tells the user something below the results: the window closes after a while or at the
    // next key.
    void ShowNote(const QString& text);

    QLineEdit* Field() const { return edtQuery; }
    QListView* Results() const { return lvFound; }
    QLabel* Note() const { return lblNote; }
    // The rows shown: found records, or the recent ones while the field is empty; -1 while
    // they are still being found.
    int Shown() const { return FShown; }

signals:
    // Enter (the title), Shift+Enter (the description) or a double click (the title) on a
    // record: its Id and the text to paste. The window still shows: the receiver
    // hides it, or leaves a note in it.
    void Chosen(int id, const std::string& text);
    // Escape: the window has hidden itself; the keyboard goes back to where it came from.
    void Dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Search();
    void IndexLeaving();
    void Show(std::shared_ptr<const TDirectorySearch> index, TSearchHits hits);
    void Choose(const QModelIndex& row, bool description);
    void ShowHint();

    QLineEdit* edtQuery;
    QListView* lvFound;
    QLabel* lblNote;
    QTimer* tmrNote;
    TSearchResultsModel FModel;
    TSearchResultDelegate FDelegate;
    std::vector<int> FRecent;
    int FShown = 0;
    // The window had the keyboard since it was last shown: losing it then closes it.
    bool FWasActive = false;

    TDirectorySession& FSession;
    // Last: the search under way ends before anything it reports to.
    TAsyncTask FSearcher;
};
