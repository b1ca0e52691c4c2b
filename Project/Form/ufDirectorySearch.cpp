#include "ufDirectorySearch.h"

#include "codec/Codec.h"
#include "uDB.h"
#include "uDBDirectorySearch.h"
#include "uDirectorySearchRead.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

namespace {

const QColor PathColor(128, 128, 128);
const QColor MarkColor(255, 225, 110);
// A description line is shown from a little before its first match when the match lies further
// in than this, so that the match is not cut off at the row's edge.
constexpr int LineLead = 24;
// How long after the window asked for it the index is read (unless a search asks sooner).
constexpr std::chrono::milliseconds LoadDelay(250);

QString WaitingText() {
    return QStringLiteral("Подождите: справочник читается для поиска...");
}

// The texts of a row are drawn smaller under the title.
QFont SmallFont(const QFont& font) {
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.85);
    return small;
}

// One line of text with its marks highlighted, clipped at the rectangle's right edge; returns
// the height it took.
int DrawMarked(QPainter* painter, const QRect& area, int top, const QString& text,
               const std::vector<TSearchMark>& marks, const QFont& font, const QColor& color) {
    QTextLayout layout(text, font);
    QList<QTextLayout::FormatRange> ranges;
    QTextCharFormat marked;
    marked.setBackground(MarkColor);
    marked.setForeground(Qt::black);
    for (const TSearchMark& mark : marks)
        ranges.append({mark.Start, mark.Length, marked});
    layout.setFormats(ranges);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    painter->setPen(color);
    layout.draw(painter, QPointF(area.left(), top));
    return QFontMetrics(font).height();
}

} // namespace

// ---- The rows ----

void TSearchResultsModel::SetHits(std::shared_ptr<const TDirectorySearch> index, TSearchHits hits) {
    beginResetModel();
    FIndex = std::move(index);
    FHits = std::move(hits);
    FMade.clear();
    endResetModel();
}

void TSearchResultsModel::Clear() {
    SetHits(nullptr, {});
}

const TSearchResult& TSearchResultsModel::Result(int row) const {
    auto made = FMade.find(row);
    if (made != FMade.end()) return made->second;
    // Only the rows on screen are asked for; the few kept are enough for a repaint.
    if (FMade.size() > 512) FMade.clear();
    return FMade.emplace(row, FIndex->Result(FHits, row)).first->second;
}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !FIndex ? 0 : FHits.Count();
}

QVariant TSearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TSearchResult& result = Result(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return codec::ToQt(result.Title);
    case Qt::ToolTipRole:
        return codec::ToQt(result.Path.empty() ? result.Title : result.Path + "\\" + result.Title);
    default:
        return {};
    }
}

// ---- Painting them ----

void TSearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* model = qobject_cast<const TSearchResultsModel*>(index.model());
    if (!model) return;
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const TSearchResult& result = model->Result(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor =
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor pathColor = selected ? textColor : PathColor;
    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    painter->save();
    painter->setClipRect(area);
    QFont titleFont = option.font;
    titleFont.setBold(result.IsFolder);
    const QFont small = SmallFont(option.font);
    int top = area.top();
    top += DrawMarked(painter, area, top, codec::ToQt(result.Title), result.TitleMarks, titleFont,
                      textColor);
    // A record of the top level has no path: its line stays empty, as the rows are one height.
    top += DrawMarked(painter, area, top, codec::ToQt(result.Path), {}, small, pathColor);
    if (!result.DescriptionLine.empty()) {
        QString line = codec::ToQt(result.DescriptionLine);
        std::vector<TSearchMark> marks = result.LineMarks;
        int cut = marks.empty() ? 0 : marks.front().Start - LineLead;
        // Never inside a character beyond the basic plane (two UTF-16 units).
        if (cut > 0 && line.at(cut).isLowSurrogate()) --cut;
        if (cut > 0) {
            line = QStringLiteral("…") + line.mid(cut);
            for (TSearchMark& mark : marks)
                mark.Start -= cut - 1;
        }
        DrawMarked(painter, area, top, line, marks, small, textColor);
    }
    painter->restore();
}

QSize TSearchResultDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
    return {option.rect.width(), RowHeight(option.font)};
}

int TSearchResultDelegate::RowHeight(const QFont& font) {
    return QFontMetrics(font).height() + 2 * QFontMetrics(SmallFont(font)).height() + 6;
}

// ---- The panel ----

TfDirectorySearch::TfDirectorySearch(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Слова для поиска по всему справочнику"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->installEventFilter(this);
    layout->addWidget(edtSearch);
    lblWaiting = new QLabel(WaitingText(), this);
    lblWaiting->setTextFormat(Qt::PlainText);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->hide();
    layout->addWidget(lblWaiting);
    lvResults = new QTableView(this);
    lvResults->setObjectName(QStringLiteral("lvResults"));
    lvResults->setModel(&FModel);
    lvResults->setItemDelegate(&FDelegate);
    lvResults->horizontalHeader()->hide();
    lvResults->horizontalHeader()->setStretchLastSection(true);
    lvResults->verticalHeader()->hide();
    lvResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvResults->setShowGrid(false);
    lvResults->setWordWrap(false);
    lvResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvResults->setFrameShape(QFrame::NoFrame);
    lvResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lvResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The field keeps the keyboard: typing goes on while the rows are chosen with the arrows.
    lvResults->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(lvResults);
    connect(edtSearch, &QLineEdit::textChanged, this, &TfDirectorySearch::TextChanged);
    connect(lvResults, &QTableView::doubleClicked, this, &TfDirectorySearch::JumpTo);
    UpdateRowHeight();
    tmrLoad = new QTimer(this);
    tmrLoad->setSingleShot(true);
    tmrLoad->setInterval(LoadDelay);
    connect(tmrLoad, &QTimer::timeout, this, &TfDirectorySearch::StartLoad);
    FWorker = std::jthread([this](std::stop_token stop) { WorkerLoop(stop); });
}

QAbstractItemView* TfDirectorySearch::Results() const {
    return lvResults;
}

void TfDirectorySearch::UpdateRowHeight() {
    lvResults->verticalHeader()->setMinimumSectionSize(1);
    lvResults->verticalHeader()->setDefaultSectionSize(TSearchResultDelegate::RowHeight(font()));
}

void TfDirectorySearch::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) UpdateRowHeight();
    QWidget::changeEvent(event);
}

TfDirectorySearch::~TfDirectorySearch() {
    {
        const std::lock_guard lock(FMutex);
        FPending.reset();
        FRunning.request_stop();
    }
    FWorker.request_stop();
    FWorker.join();
    // A read under way stops within a few hundred rows; its result is not delivered to a panel
    // that is gone.
    if (FCatcher.joinable()) {
        FCatcher.request_stop();
        FCatcher.join();
    }
    if (FLoader.joinable()) {
        FLoader.request_stop();
        FLoader.join();
    }
}

void TfDirectorySearch::Prepare() {
    FInUse = true;
    if (FIndex || FLoading) return;
    // The read would compete with the window's first paint for the processor and the engine: it
    // begins a moment later, or at once when a search wants it.
    FLoading = true;
    tmrLoad->start();
}

void TfDirectorySearch::Begin() {
    FInUse = true;
    edtSearch->setFocus();
    edtSearch->selectAll();
    if (!FIndex || FResultsStale) Search();
}

void TfDirectorySearch::Invalidate() {
    ++FIndexGeneration;
    FIndex.reset();
    FChangedWhileLoading.clear();
    FCatchUpAfterLoad = false;
    FFollowing.clear();
    {
        const std::lock_guard lock(FMutex);
        FPending.reset();
        FRunning.request_stop();
    }
    FModel.Clear();
    FFound = 0;
    if (isVisible())
        Search();
    else if (FInUse && !FLoading)
        StartLoad();
}

void TfDirectorySearch::Changed(const std::vector<int>& ids) {
    if (ids.empty()) return;
    if (!FIndex) {
        // A read under way may have passed these rows already.
        if (FLoading)
            FChangedWhileLoading.insert(FChangedWhileLoading.end(), ids.begin(), ids.end());
        return;
    }
    TDirectorySearchChange change;
    if (!TDBDirectorySearchReadCmd::Run(ids, change)) {
        Invalidate();
        return;
    }
    Apply(change);
}

void TfDirectorySearch::CatchUp() {
    if (!FIndex) {
        // A read under way may have begun before the change: taken in, it is brought up to date.
        if (FLoading) FCatchUpAfterLoad = true;
        return;
    }
    if (FIndex->Since() < 0) {
        Invalidate();
        return;
    }
    if (FCatchingUp) {
        FCatchUpAgain = true;
        return;
    }
    FCatchingUp = true;
    if (FCatcher.joinable()) FCatcher.join();
    // What this program's own connection wrote is in the index as written.
    FCatcher = std::jthread(
        [this, generation = FIndexGeneration, since = FIndex->Since(), database = CommandDatabase,
         own = CommandDatabase ? CommandDatabase->ConnectionId() : -1](std::stop_token stop) {
            auto changes = std::make_shared<TDirectorySearchChanges>(
                ReadDirectorySearchChanges(database, since, own));
            if (stop.stop_requested()) return;
            QMetaObject::invokeMethod(
                this, [this, generation, changes] { CaughtUp(generation, *changes); },
                Qt::QueuedConnection);
        });
}

void TfDirectorySearch::CaughtUp(uint64_t generation, const TDirectorySearchChanges& changes) {
    FCatchingUp = false;
    const bool again = std::exchange(FCatchUpAgain, false);
    // The index went since (another database, a change not known): its next read takes all in.
    if (generation != FIndexGeneration || !FIndex) {
        if (!FFollowing.empty() && FLoading) FCatchUpAfterLoad = true;
        FFollowing.clear();
        return;
    }
    if (!changes.Failure.empty() || changes.Lost) {
        Invalidate();
        return;
    }
    Apply(changes.Change);
    FIndex->SetSince(changes.Since);
    // A record removed for good is told by no row: the number of records tells it.
    if (changes.Count >= 0 && FIndex->StoredCount() != changes.Count) {
        Invalidate();
        return;
    }
    // The news that came meanwhile were read later: they follow.
    for (const auto& following : std::exchange(FFollowing, {})) {
        if (!FIndex) return;
        if (following->Lost) {
            Invalidate();
            return;
        }
        Apply(following->Change);
        FIndex->SetSince(std::max(FIndex->Since(), following->To));
    }
    if (again) CatchUp();
}

void TfDirectorySearch::TakeChanges(std::shared_ptr<const TDirectoryChanges> changes) {
    if (changes->Lost) {
        Invalidate();
        return;
    }
    if (!FIndex) {
        // A read under way may have begun before the change: taken in, it is brought up to date.
        if (FLoading) FCatchUpAfterLoad = true;
        return;
    }
    if (FCatchingUp) {
        FFollowing.push_back(std::move(changes));
        return;
    }
    if (FIndex->Since() < 0) {
        Invalidate();
        return;
    }
    // The index was read before these news began: what lies between is read first.
    if (changes->From > FIndex->Since()) {
        FFollowing.push_back(std::move(changes));
        CatchUp();
        return;
    }
    Apply(changes->Change);
    FIndex->SetSince(std::max(FIndex->Since(), changes->To));
}

void TfDirectorySearch::Apply(const TDirectorySearchChange& change) {
    if (!FIndex) {
        // A read under way may have passed these rows already; what it missed is reread.
        if (FLoading) {
            for (const TDirectory& record : change.Rows)
                FChangedWhileLoading.push_back(record.Id);
            FChangedWhileLoading.insert(FChangedWhileLoading.end(), change.Gone.begin(),
                                        change.Gone.end());
        }
        return;
    }
    StopSearching();
    // The rows shown come from the index about to change.
    FModel.Clear();
    FIndex->Apply(change);
    // Out of sight, the results are made again when the panel shows.
    if (isVisible())
        Search();
    else
        FResultsStale = true;
}

void TfDirectorySearch::StopSearching() {
    std::unique_lock lock(FMutex);
    FPending.reset();
    FRunning.request_stop();
    FIdle.wait(lock, [this] { return !FSearching; });
}

std::optional<TSearchResult> TfDirectorySearch::Current() const {
    const QModelIndex current = lvResults->currentIndex();
    if (!current.isValid()) return std::nullopt;
    return FModel.Result(current.row());
}

bool TfDirectorySearch::Busy() const {
    return FLoading || FFound < 0;
}

void TfDirectorySearch::TextChanged() {
    Search();
}

void TfDirectorySearch::Search() {
    ++FGeneration;
    FFound = -1;
    FResultsStale = false;
    if (!FIndex) {
        lblWaiting->setText(WaitingText());
        lblWaiting->show();
        if (!FLoading || tmrLoad->isActive()) StartLoad();
        return;
    }
    lblWaiting->hide();
    const std::lock_guard lock(FMutex);
    FPending = TRequest{FIndex, codec::FromQt(edtSearch->text()), FGeneration};
    FRunning.request_stop();
    FWake.notify_one();
}

void TfDirectorySearch::StartLoad() {
    tmrLoad->stop();
    FLoading = true;
    if (FLoader.joinable()) FLoader.join();
    FLoader = std::jthread(
        [this, generation = FIndexGeneration, database = CommandDatabase](std::stop_token stop) {
            // Why the index could not be read, for the user.
            std::string failure;
            const std::shared_ptr<TDirectorySearch> index =
                ReadDirectorySearch(database, stop, &failure);
            // The panel is going: nobody takes the index.
            if (stop.stop_requested()) return;
            QMetaObject::invokeMethod(
                this, [this, generation, index, failure] { Loaded(generation, index, failure); },
                Qt::QueuedConnection);
        });
}

void TfDirectorySearch::Loaded(uint64_t generation, std::shared_ptr<TDirectorySearch> index,
                               const std::string& failure) {
    FLoading = false;
    // Read before the latest change not known: it may miss that change.
    if (generation != FIndexGeneration) {
        if (FInUse) StartLoad();
        return;
    }
    lblWaiting->hide();
    if (!index->Loaded()) {
        // Nothing to search, and the user is told why: the next keystroke tries again.
        lblWaiting->setText(
            QStringLiteral("Не удалось прочитать справочник для поиска.\n") +
            codec::ToQt(failure.empty() ? std::string("Причина неизвестна.") : failure));
        lblWaiting->show();
        FChangedWhileLoading.clear();
        FModel.Clear();
        FFound = 0;
        emit FoundChanged(0);
        return;
    }
    FIndex = std::move(index);
    const std::vector<int> changed = std::move(FChangedWhileLoading);
    FChangedWhileLoading.clear();
    if (!changed.empty()) {
        Changed(changed);
        if (!FIndex) return;
    }
    if (std::exchange(FCatchUpAfterLoad, false)) CatchUp();
    Search();
}

void TfDirectorySearch::WorkerLoop(std::stop_token stop) {
    std::unique_lock lock(FMutex);
    while (FWake.wait(lock, stop, [this] { return FPending.has_value(); })) {
        TRequest request = std::move(*FPending);
        FPending.reset();
        FRunning = std::stop_source();
        const std::stop_token obsolete = FRunning.get_token();
        FSearching = true;
        lock.unlock();
        TSearchHits hits = request.index->Search(request.text, obsolete);
        if (!hits.Cancelled())
            QMetaObject::invokeMethod(
                this,
                [this, generation = request.generation, index = std::move(request.index),
                 hits = std::move(hits)] { Searched(generation, index, hits); },
                Qt::QueuedConnection);
        request.index.reset();
        lock.lock();
        FSearching = false;
        FIdle.notify_all();
    }
}

void TfDirectorySearch::Searched(uint64_t generation, std::shared_ptr<const TDirectorySearch> index,
                                 TSearchHits hits) {
    // Hits of an index changed since (Changed) are stale even for the same text.
    if (generation != FGeneration || index != FIndex || !index->IsCurrent(hits)) return;
    FFound = hits.Count();
    FModel.SetHits(std::move(index), std::move(hits));
    if (FFound > 0) lvResults->setCurrentIndex(FModel.index(0));
    emit FoundChanged(FFound);
}

void TfDirectorySearch::JumpTo(const QModelIndex& index) {
    if (!index.isValid()) return;
    const TSearchResult& result = FModel.Result(index.row());
    emit Jump(result.ParentId, result.Id);
}

bool TfDirectorySearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edtSearch ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool control = key->modifiers() & Qt::ControlModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool copy = (control && (enter || key->key() == Qt::Key_C));
    const bool move = !control && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                                   key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
    const bool ours = copy || move || enter || key->key() == Qt::Key_Escape;
    if (!ours) return false;
    // These keys are the panel's own, whatever shortcuts the window has for them.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (copy)
        emit CopyRequested();
    else if (move)
        QApplication::sendEvent(lvResults, event);
    else if (enter)
        JumpTo(lvResults->currentIndex());
    else
        emit Leave();
    return true;
}
