/*
 * Runs a small search popup whose typing, results and notes all meet in one window. Text changes,
 * Popup and a changed index lead to Search, which either lists the recent records at once or
 * searches in the background and passes the hits to Show. The keyboard focus stays in the query
 * field, so eventFilter steers the list from there and sends Enter to Choose, which emits the text
 * for the owner to handle. FShown, the note timer and FWasActive carry the state between these
 * steps.
 */
#include "ufQuickPaste.h"

#include "codec/Codec.h"
#include "uDirectorySession.h"
#include "uGlobals.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// How long a note that ends the window's work stays readable.
constexpr int NoteMilliseconds = 2500;

} // namespace

TfQuickPaste::TfQuickPaste(TDirectorySession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FSession(session) {
    setObjectName(QStringLiteral("fQuickPaste"));
    setWindowTitle(QStringLiteral("Быстрая вставка"));
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font = this->font();
    font.setPointSize(globals::FontSize);
    setFont(font);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    edtQuery = new QLineEdit(frame);
    edtQuery->setObjectName(QStringLiteral("edtQuery"));
    edtQuery->setPlaceholderText(QStringLiteral("Слова для поиска по всему справочнику"));
    // The field holds the focus, so the keys meant for the list or for the window arrive here
    // first and are sorted out in eventFilter.
    edtQuery->installEventFilter(this);
    layout->addWidget(edtQuery);
    lvFound = new QListView(frame);
    lvFound->setObjectName(QStringLiteral("lvFound"));
    lvFound->setModel(&FModel);
    lvFound->setItemDelegate(&FDelegate);
    lvFound->setUniformItemSizes(true);
    lvFound->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Typing goes on in the field while the arrows choose a row.
    lvFound->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(lvFound, 1);
    lblNote = new QLabel(frame);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    tmrNote = new QTimer(this);
    tmrNote->setSingleShot(true);
    connect(tmrNote, &QTimer::timeout, this, &QWidget::hide);
    connect(edtQuery, &QLineEdit::textChanged, this, &TfQuickPaste::Search);
    connect(lvFound, &QListView::doubleClicked, this,
            [this](const QModelIndex& row) { Choose(row, false); });
    resize(QFontMetrics(font).averageCharWidth() * 64, QFontMetrics(font).height() * 22);
    ShowHint();
    connect(&FSession, &TDirectorySession::IndexLeaving, this, &TfQuickPaste::IndexLeaving);
    // A hidden window needs no refresh, because Popup searches anew each time.
    connect(&FSession, &TDirectorySession::IndexChanged, this, [this] {
        if (isVisible()) Search();
    });
}

TfQuickPaste::~TfQuickPaste() = default;

void TfQuickPaste::Popup(const QPoint& near) {
    tmrNote->stop();
    // Cleared before the window shows, so that an activation change arriving before it has gained
    // the keyboard does not hide it in changeEvent.
    FWasActive = false;
    edtQuery->clear();
    // Clearing a field that was already empty emits no textChanged, so the search is started
    // explicitly.
    Search();
    const QScreen* screen = QGuiApplication::screenAt(near);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all this area makes both clamps below return the point itself.
    const QRect area = screen ? screen->availableGeometry() : QRect(near, size());
    // Below and to the right of the pointer, as a menu opens, unless the screen ends there.
    const int x = std::clamp(near.x(), area.left(), std::max(area.left(), area.right() - width()));
    // std::clamp needs its upper bound not to be below the lower one, which std::max ensures for a
    // window taller than the area. With top 0, bottom 1079 and height 400, a pointer at 900 gives
    // 679; with height 1200 the result is 0.
    const int y = std::clamp(near.y(), area.top(), std::max(area.top(), area.bottom() - height()));
    move(x, y);
    show();
    raise();
    activateWindow();
    edtQuery->setFocus();
    Prepare();
}

void TfQuickPaste::Prepare() {
    FSession.PrepareIndex(true);
}

void TfQuickPaste::IndexLeaving() {
    // The rows shown stay as they were made until the index is back.
    FSearcher.Cancel();
    FModel.Detach();
}

void TfQuickPaste::SetRecent(std::vector<int> ids) {
    FRecent = std::move(ids);
    // Only an empty field shows the recent records, so results of a typed query are left alone.
    if (isVisible() && edtQuery->text().trimmed().isEmpty()) Search();
}

void TfQuickPaste::ShowNote(const QString& text) {
    lblNote->setText(text);
    // The running timer is also the sign by which eventFilter knows that the next key closes the
    // window; Popup stops it before the window is used again.
    tmrNote->start(NoteMilliseconds);
}

void TfQuickPaste::ShowHint() {
    lblNote->setText(QStringLiteral("Enter — вставить название, Shift+Enter — описание, "
                                    "Esc — закрыть"));
}

// Without an index the rows are cleared and FShown becomes -1 while the index is read, or 0 after
// a failure. IndexChanged then calls this method again with the same text. A failure returns
// without another request, so typing does not restart the reading at every key.
void TfQuickPaste::Search() {
    const std::string text = codec::FromQt(edtQuery->text());
    const std::shared_ptr<const TDirectorySearch> index = FSession.Index();
    FSearcher.Cancel();
    if (!index) {
        FModel.Clear();
        if (!FSession.IndexBusy() && !FSession.IndexFailure().empty()) {
            // The next opening tries again.
            FShown = 0;
            lblNote->setText(QStringLiteral("Не удалось прочитать справочник."));
            return;
        }
        FShown = -1;
        lblNote->setText(QStringLiteral("Справочник читается…"));
        FSession.PrepareIndex(true);
        return;
    }
    if (!HasSearchWords(text)) {
        Show(index, index->Listed(FRecent));
        return;
    }
    FShown = -1;
    // The first function holds a shared pointer, which keeps the index alive while the search uses
    // it. The second keeps only the address, to compare: hits found in an index the session has
    // since replaced are dropped.
    FSearcher.Run<TSearchHits>(
        this,
        [index, text](std::stop_token stop, const TAsyncTask::TProgress&) {
            return index->Search(text, stop);
        },
        [this, searched = index.get()](TSearchHits hits) {
            const std::shared_ptr<const TDirectorySearch> now = FSession.Index();
            if (hits.Cancelled() || now.get() != searched) return;
            Show(now, std::move(hits));
        });
}

void TfQuickPaste::Show(std::shared_ptr<const TDirectorySearch> index, TSearchHits hits) {
    // The count is taken before the hits are moved into the model.
    FShown = hits.Count();
    FModel.SetHits(std::move(index), std::move(hits));
    // Making the first row current lets Enter choose it without an arrow key.
    if (FShown > 0) lvFound->setCurrentIndex(FModel.index(0));
    // An empty list of recent records is not a failed search, so it gets the usual hint.
    if (FShown == 0 && HasSearchWords(codec::FromQt(edtQuery->text())))
        lblNote->setText(QStringLiteral("Ничего не найдено"));
    else
        ShowHint();
}

// Rows can stay on view while the session has no index; choosing one then does nothing, as does
// Enter on an empty list. The note about a missing description is set without the timer, so the
// window stays open and the next key works normally.
void TfQuickPaste::Choose(const QModelIndex& row, bool description) {
    const std::shared_ptr<const TDirectorySearch> index = FSession.Index();
    if (!row.isValid() || !index) return;
    const TSearchResult& record = FModel.Result(row.row());
    const std::string text = description ? index->Description(record.Id) : record.Title;
    if (text.empty()) {
        lblNote->setText(QStringLiteral("У этой записи нет описания."));
        return;
    }
    emit Chosen(record.Id, text);
}

bool TfQuickPaste::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edtQuery ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The work is done and a note says what to do next: any key closes the window.
    if (tmrNote->isActive()) {
        if (event->type() == QEvent::KeyPress) {
            tmrNote->stop();
            hide();
        }
        // Both events are consumed, so the closing key is not typed into the field; the override
        // alone does not hide the window, the key press after it does.
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Up, Down and the page keys go to the list, but with Ctrl held they are left to the field.
    const bool move = !(key->modifiers() & Qt::ControlModifier) &&
                      (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                       key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
    if (!enter && !move && key->key() != Qt::Key_Escape) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // An accepted override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut; the press then comes through this filter again and is acted on
        // below.
        event->accept();
        return true;
    }
    if (move) {
        QApplication::sendEvent(lvFound, event);
    } else if (enter) {
        Choose(lvFound->currentIndex(), key->modifiers() & Qt::ShiftModifier);
    } else {
        hide();
        emit Dismissed();
    }
    return true;
}

// Losing the keyboard hides the window without emitting Dismissed, which is kept for Escape.
void TfQuickPaste::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // The user went to another window: the window closes, and the keyboard stays there.
    if (isActiveWindow())
        FWasActive = true;
    else if (isVisible() && FWasActive)
        hide();
}
