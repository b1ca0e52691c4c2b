/*
 * Runs the search panel: a change of the field's text calls Search, which has the session's index
 * searched in the background and hands the hits to the model. The model makes a row's record when
 * a view first asks for it, and the delegate paints it at a height known from the font alone. The
 * session's signals frame an index change: the panel lets go of the index when it leaves and
 * searches again when it returns, at once or at the next Begin. FFound ties these steps together,
 * being -1 from the start of a wait or search until its result or failure is shown.
 */
#include "ufDirectorySearch.h"

#include "codec/Codec.h"
#include "uDirectorySession.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>
#include <utility>

namespace {

const QColor PathColor(128, 128, 128);
const QColor MarkColor(255, 225, 110);
// A description line is shown from a little before its first match when the match lies further
// in than this, so that the match is not cut off at the row's edge.
constexpr int LineLead = 24;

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
    // The text stays on one line because the line is given a width of 1e6, far beyond any row. The
    // cut at the right edge is the painter's clip, which the caller must have set, since only the
    // left of the area is read here.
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
    // The height comes from the font and not from the text, so an empty string moves the next line
    // down just as far as a full one.
    return QFontMetrics(font).height();
}

} // namespace

// ---- The rows ----

void TSearchResultsModel::SetHits(std::shared_ptr<const TDirectorySearch> index, TSearchHits hits) {
    // The rows made before are keyed by row number alone, so they must go together with the hits
    // they came from. The reset also takes away the view's current row, and the caller has to
    // choose one again.
    beginResetModel();
    FIndex = std::move(index);
    FHits = std::move(hits);
    FMade.clear();
    endResetModel();
}

void TSearchResultsModel::Clear() {
    SetHits(nullptr, {});
}

void TSearchResultsModel::Detach() {
    // No reset is signalled and the hits are kept, so the row count and the rows already made
    // still answer the view.
    FIndex.reset();
}

// The reference points into the kept rows, or to a shared empty record. Use it before asking for
// another row or setting new hits, as either may empty the map.
const TSearchResult& TSearchResultsModel::Result(int row) const {
    auto made = FMade.find(row);
    if (made != FMade.end()) return made->second;
    static const TSearchResult none;
    // This comes before the map is emptied below: without an index the rows dropped there could
    // not be made again.
    if (!FIndex) return none;
    // Only the rows on screen are asked for; the few kept are enough for a repaint.
    if (FMade.size() > 512) FMade.clear();
    return FMade.emplace(row, FIndex->Result(FHits, row)).first->second;
}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || (!FIndex && FMade.empty()) ? 0 : FHits.Count();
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
    // The records are read from the model directly, past its roles, so with a model of another
    // type, such as a proxy, nothing is painted.
    const auto* model = qobject_cast<const TSearchResultsModel*>(index.model());
    if (!model) return;
    // The style draws the selection and the row's background with the text taken out; otherwise
    // the title would appear a second time under the marked one.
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
    // The insets take 4 of the 6 pixels that RowHeight adds to the three lines.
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
        // The first mark is taken to be the leftmost. With it at 40, cut is 16: the line becomes
        // the ellipsis and the text from 16 on, and the mark moves by 15 to 25, which is 24
        // characters of lead and one for the ellipsis. With it at 24 or less, the line is shown
        // whole.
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
    // With a font 16 pixels high and a small one of 14, a row is 16 + 28 + 6 = 50. A line added to
    // paint needs its height added here too.
    return QFontMetrics(font).height() + 2 * QFontMetrics(SmallFont(font)).height() + 6;
}

// ---- The panel ----

TfDirectorySearch::TfDirectorySearch(TDirectorySession& session, QWidget* parent)
    : QWidget(parent), FSession(session) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Слова для поиска по всему справочнику"));
    edtSearch->setClearButtonEnabled(true);
    // The filter sees the field's keys before the field does, which lets the arrows, Enter and
    // Escape work on the results.
    edtSearch->installEventFilter(this);
    layout->addWidget(edtSearch);
    lblWaiting = new QLabel(WaitingText(), this);
    lblWaiting->setTextFormat(Qt::PlainText);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->hide();
    layout->addWidget(lblWaiting);
    lvResults = new QTableView(this);
    lvResults->setObjectName(QStringLiteral("lvResults"));
    // The view owns neither the model nor the delegate; both are members of the panel.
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
    connect(edtSearch, &QLineEdit::textChanged, this, &TfDirectorySearch::Search);
    connect(lvResults, &QTableView::doubleClicked, this, &TfDirectorySearch::JumpTo);
    UpdateRowHeight();
    connect(&FSession, &TDirectorySession::IndexLeaving, this, &TfDirectorySearch::IndexLeaving);
    connect(&FSession, &TDirectorySession::IndexChanged, this, &TfDirectorySearch::IndexChanged);
}

QAbstractItemView* TfDirectorySearch::Results() const {
    return lvResults;
}

void TfDirectorySearch::UpdateRowHeight() {
    lvResults->verticalHeader()->setMinimumSectionSize(1);
    lvResults->verticalHeader()->setDefaultSectionSize(TSearchResultDelegate::RowHeight(font()));
}

void TfDirectorySearch::changeEvent(QEvent* event) {
    // The delegate paints with the current font, so a row height left from the old one would cut
    // off the last line or leave a gap.
    if (event->type() == QEvent::FontChange) UpdateRowHeight();
    QWidget::changeEvent(event);
}

TfDirectorySearch::~TfDirectorySearch() = default;

void TfDirectorySearch::Prepare() {
    FSession.PrepareIndex(false);
}

void TfDirectorySearch::Begin() {
    edtSearch->setFocus();
    edtSearch->selectAll();
    // With an index at hand and nothing stale, the earlier results stay as they are. Otherwise the
    // search either starts or shows what it waits for.
    if (!FSession.Index() || FResultsStale) Search();
}

void TfDirectorySearch::IndexLeaving() {
    // The rows shown stay as they were made until the index is back.
    FSearching.Cancel();
    FModel.Detach();
}

void TfDirectorySearch::IndexChanged() {
    // Out of sight, the results are made again when the panel shows.
    if (isVisible())
        Search();
    else
        FResultsStale = true;
}

// The record is copied out, so it outlives the next reset of the model. While the index is away, a
// row not made before gives an empty record.
std::optional<TSearchResult> TfDirectorySearch::Current() const {
    const QModelIndex current = lvResults->currentIndex();
    if (!current.isValid()) return std::nullopt;
    return FModel.Result(current.row());
}

bool TfDirectorySearch::Busy() const {
    return FSession.IndexBusy() || FFound < 0;
}

void TfDirectorySearch::Search() {
    FResultsStale = false;
    const std::shared_ptr<const TDirectorySearch> index = FSession.Index();
    if (!index) {
        FSearching.Cancel();
        FModel.Clear();
        // A failure is shown only to a search that was waiting, with FFound at -1. Showing it sets
        // FFound to 0, so the next keystroke passes this branch and asks for the index again
        // instead of repeating the message.
        if (!FSession.IndexBusy() && !FSession.IndexFailure().empty() && FFound < 0) {
            // Nothing to search, and the user is told why: the next keystroke tries again.
            lblWaiting->setText(QStringLiteral("Не удалось прочитать справочник для поиска.\n") +
                                codec::ToQt(FSession.IndexFailure()));
            lblWaiting->show();
            FFound = 0;
            emit FoundChanged(0);
            return;
        }
        // Set before the index is asked for, so that a failure, however soon it is reported, finds
        // a search waiting.
        FFound = -1;
        lblWaiting->setText(WaitingText());
        lblWaiting->show();
        FSession.PrepareIndex(true);
        return;
    }
    // The rows of the older text stay in view until the new hits replace them.
    FFound = -1;
    lblWaiting->hide();
    // The search of an older text is stopped; its hits never come.
    FSearching.Run<TSearchHits>(
        this,
        [index, text = codec::FromQt(edtSearch->text())](std::stop_token stop,
                                                         const TAsyncTask::TProgress&) {
            // The search works on its own copy of the text and its own hold on the index, and
            // touches neither the widgets nor the panel's members.
            return index->Search(text, stop);
        },
        [this, searched = index.get()](TSearchHits hits) {
            // Hits of an index changed since are stale even for the same text.
            const std::shared_ptr<const TDirectorySearch> now = FSession.Index();
            // The pointer searched is only compared, never followed. If the index is gone, the
            // comparison fails first, so IsCurrent is not called on null.
            if (hits.Cancelled() || now.get() != searched || !now->IsCurrent(hits)) return;
            // The count is taken before the hits are moved into the model.
            FFound = hits.Count();
            FModel.SetHits(now, std::move(hits));
            // The first row becomes current, so Enter and the copy keys have a record without an
            // arrow key being pressed first.
            if (FFound > 0) lvResults->setCurrentIndex(FModel.index(0));
            emit FoundChanged(FFound);
        });
}

void TfDirectorySearch::JumpTo(const QModelIndex& index) {
    // Enter with no results comes here with an invalid index and does nothing.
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
    // Ctrl+C belongs to the found record even when text is selected in the field. Ctrl with an
    // arrow or page key is left to the field.
    const bool copy = (control && (enter || key->key() == Qt::Key_C));
    const bool move = !control && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                                   key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
    const bool ours = copy || move || enter || key->key() == Qt::Key_Escape;
    if (!ours) return false;
    // These keys are the panel's own, whatever shortcuts the window has for them.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the same key again as an ordinary press, and that
        // second event does the work. Acting here as well would do it twice.
        event->accept();
        return true;
    }
    // Copy is tested before Enter because Ctrl+Enter sets both flags; in the other order it would
    // jump to the record.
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
