#pragma once
// Finding a wording anywhere in the directory: the search field and the list of found records
// that take the place of the directory window's rows while the window is in search mode.
//
// It searches the session's one index (uDirectorySession.h), which the session reads and keeps
// current; every search runs beside the window and is stopped by the next keystroke, so typing
// never waits for a read or for a search that a newer keystroke made obsolete. A search typed
// while the index is being read or brought up to date waits for it and says so.
#include "uAsyncTask.h"
#include "uDirectorySearch.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QTableView;
class TDirectorySession;

// The found records as rows; a row's texts and marks are made when a view asks for them.
class TSearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // New hits of that index; the rows are made anew.
    void SetHits(std::shared_ptr<const TDirectorySearch> index, TSearchHits hits);
    void Clear();
    // The index is about to change: the rows stay as far as they were made (those shown), the
    // rest show empty, until new hits come.
    void Detach();
    // The row's record (asserted in range).
    const TSearchResult& Result(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const TDirectorySearch> FIndex;
    TSearchHits FHits;
    // The rows made so far; a view asks for the same few rows many times while it paints.
    mutable std::unordered_map<int, TSearchResult> FMade;
};

// Paints a found record: its title with the matched words marked, under it the folder's path in
// a smaller grey font and, when the match is in the description, the line of it that holds it.
class TSearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The same for every row (three lines), so that the view lays out a million rows without
    // making one of them.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static int RowHeight(const QFont& font);
};

class TfDirectorySearch : public QWidget {
    Q_OBJECT
public:
    TfDirectorySearch(TDirectorySession& session, QWidget* parent = nullptr);
    ~TfDirectorySearch() override;

    // The index is read in the background once the window has had a moment to show itself, so
    // that the first search finds it ready.
    void Prepare();
    // Search mode begins: the field takes the keyboard with its text selected.
    void Begin();

    // The record of the current row, or none.
    std::optional<TSearchResult> Current() const;
    // Found records of the text now in the field; -1 while they are still being found.
    int Found() const { return FFound; }
    // The index is being read, or the search of the text in the field is under way.
    bool Busy() const;

    QLineEdit* Field() const { return edtSearch; }
    QAbstractItemView* Results() const;
    // Shown while a search waits for the index.
    QLabel* Waiting() const { return lblWaiting; }

signals:
    // Enter or a double click on a found record.
    void Jump(int folderId, int id);
    // Ctrl+C or Ctrl+Enter.
    void CopyRequested();
    // Escape.
    void Leave();
    // The results of the text now in the field are shown.
    void FoundChanged(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Searches the text in the field, or waits for the index.
    void Search();
    void IndexLeaving();
    void IndexChanged();
    void UpdateRowHeight();
    void JumpTo(const QModelIndex& index);

    TDirectorySession& FSession;
    QLineEdit* edtSearch;
    QLabel* lblWaiting;
    // A table, not a list view: its rows are laid out by a header of one fixed height, in no time
    // for a million of them, where a list view visits every row.
    QTableView* lvResults;
    TSearchResultsModel FModel;
    TSearchResultDelegate FDelegate;
    int FFound = 0;
    // The index changed while the panel was out of sight: its results are made again.
    bool FResultsStale = false;
    // Last: the search under way ends before anything it reports to.
    TAsyncTask FSearching;
};
