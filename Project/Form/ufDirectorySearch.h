#pragma once
// Finding a wording anywhere in the directory: the search field and the list of found records
// that take the place of the directory window's rows while the window is in search mode.
//
// The index of the whole directory is read on a thread of its own, over a connection of its own,
// and every search runs on a worker thread: typing never waits for a read or for a search that a
// newer keystroke made obsolete. A search typed while the index is still being read waits for it
// and says so. The read stops at once when the panel goes (the program ends).
//
// Keeping the index current: after records changed by Id (added, saved, moved, deleted into the
// bin or for good), Changed(ids) rereads just those rows and applies them to the index in place
// (the running search is stopped first, the rows shown are made anew). When it is not known what
// changed, Invalidate() drops the index and the next search reads it whole.
#include "uDBDirectoryChanges.h"
#include "uDirectorySearch.h"
#include "uDirectorySearchRead.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

// The found records as rows; a row's texts and marks are made when a view asks for them.
class TSearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // New hits of that index; the rows are made anew.
    void SetHits(std::shared_ptr<const TDirectorySearch> index, TSearchHits hits);
    void Clear();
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
    // The index is read from the database of this thread's commands, through a connection of
    // its own.
    explicit TfDirectorySearch(QWidget* parent = nullptr);
    ~TfDirectorySearch() override;

    // Starts reading the index in the background once the window has had a moment to show
    // itself, so that the first search finds it ready; from then on it is kept ready.
    void Prepare();
    // Search mode begins: the field takes the keyboard with its text selected; the index is read
    // when there is none.
    void Begin();
    // The directory changed in a way not known: the next search reads it anew (at once while in
    // search mode).
    void Invalidate();
    // Records this program wrote, as it wrote them (a record moved or put into the bin with its
    // new ParentId; one deleted for good among the gone): put into the index without a read, and
    // the search of the text in the field runs again. Costs no round trip.
    void Apply(const TDirectorySearchChange& change);
    // These records changed, their contents not at hand (an import, another program): their rows
    // are read again through the commands' database of this thread (one short read transaction)
    // and applied. Before the index is read, a read under way is made to take them in.
    void Changed(const std::vector<int>& ids);
    // Others changed the directory, what is not known: the rows the transactions since the
    // index's read wrote are read beside the window, over a connection of their own, and
    // applied. Where that cannot tell a removal, or fails, the index is read anew.
    void CatchUp();
    // Others' changes as the record of changes told them, records as stored included: applied
    // without a read when the index holds everything before them. An index read before these
    // news began (or while they came) first takes in what changed since its read, as CatchUp
    // does; the news wait for it and follow in order. Lost changes: the index is read anew.
    void TakeChanges(std::shared_ptr<const TDirectoryChanges> changes);

    // The record of the current row, or none.
    std::optional<TSearchResult> Current() const;
    // Found records of the text now in the field; -1 while they are still being found.
    int Found() const { return FFound; }
    // An index read or a search is under way.
    bool Busy() const;

    QLineEdit* Field() const { return edtSearch; }
    QAbstractItemView* Results() const;
    // Shown while a search waits for the index being read.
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
    struct TRequest {
        std::shared_ptr<const TDirectorySearch> index;
        std::string text;
        uint64_t generation = 0;
    };

    void TextChanged();
    // Hands the text to the worker, or waits for the index being read.
    void Search();
    void StartLoad();
    // `failure`: why the index could not be read, when it could not.
    void Loaded(uint64_t generation, std::shared_ptr<TDirectorySearch> index,
                const std::string& failure);
    void CaughtUp(uint64_t generation, const TDirectorySearchChanges& changes);
    // Stops the running search and waits until the worker holds no index.
    void StopSearching();
    void UpdateRowHeight();
    void Searched(uint64_t generation, std::shared_ptr<const TDirectorySearch> index,
                  TSearchHits hits);
    void WorkerLoop(std::stop_token stop);
    void JumpTo(const QModelIndex& index);

    QLineEdit* edtSearch;
    QLabel* lblWaiting;
    // A table, not a list view: its rows are laid out by a header of one fixed height, in no time
    // for a million of them, where a list view visits every row.
    QTableView* lvResults;
    TSearchResultsModel FModel;
    TSearchResultDelegate FDelegate;

    // The index searches run on; none until read, and again after a change not known.
    std::shared_ptr<TDirectorySearch> FIndex;
    // Records changed while the index was being read: reread and applied once it is in.
    std::vector<int> FChangedWhileLoading;
    // Grows with every change: an index read before the latest change is not taken.
    uint64_t FIndexGeneration = 0;
    bool FLoading = false;
    // The index has been asked for: it is kept ready from then on.
    bool FInUse = false;
    std::jthread FLoader;
    // What others changed is being read; more news came meanwhile; news came while the index
    // was being read.
    bool FCatchingUp = false;
    bool FCatchUpAgain = false;
    bool FCatchUpAfterLoad = false;
    std::jthread FCatcher;
    // News of others' changes that follow the catching up under way.
    std::vector<std::shared_ptr<const TDirectoryChanges>> FFollowing;
    // Runs while a read that Prepare asked for waits to begin (FLoading is set already).
    QTimer* tmrLoad;
    // Grows with every keystroke: hits of an older text are not shown.
    uint64_t FGeneration = 0;
    int FFound = 0;
    // The index changed while the panel was out of sight: its results are made again.
    bool FResultsStale = false;

    // The worker: the latest request waits in FPending; a newer one stops the running search.
    std::mutex FMutex;
    std::condition_variable_any FWake;
    // Signalled when a search ends.
    std::condition_variable FIdle;
    std::optional<TRequest> FPending;
    std::stop_source FRunning;
    bool FSearching = false;
    std::jthread FWorker;
};
