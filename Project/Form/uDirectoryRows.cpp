/*
 * Turns a record of the shown folder into what its list row displays and what a screen reader says
 * of it. The folder decides the row's kind and whether it has a bin origin, while the caller's
 * list of cut ids decides the moved look, so text, font and background agree as long as they get
 * the same folder and ids. Hints and accessible descriptions may read a pending description into
 * the record, which is why they take both by non-const reference.
 */
#include "uDirectoryRows.h"

#include "codec/Codec.h"
#include "udmRes.h"

#include <QFont>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

const QColor StripeColor(255, 251, 240);
const QColor BinColor(255, 228, 225);
const QColor CutColor(222, 222, 222);

// Where a record of the bin came from, and when it was deleted.
std::string BinOrigin(const TDirectoryBinItem& item) {
    // The lost folder is tested first, so that an empty path is reported as the top level only
    // when the former folder still exists.
    std::string from;
    if (item.FormerFolderLost)
        from = std::string("прежней папки больше нет");
    else if (item.FormerPath.empty())
        from = std::string("из верхнего уровня");
    else
        from = std::string("из ") + item.FormerPath;
    return from + std::string(", удалено ") + item.DeletedAt;
}

// Spaces and control characters off both ends.
std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    // Compared as unsigned: where char is signed, the bytes of non-ASCII letters are negative and
    // would be trimmed as if they were control characters.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

} // namespace

QString RowText(const TDirectoryFolder& folder, const TDirectory& record) {
    std::string text = record.Title + CountSuffix(record, folder.KindOf(&record));
    if (const TDirectoryBinItem* item = folder.BinItem(&record)) text += "   [" + BinOrigin(*item) + "]";
    return codec::ToQt(text);
}

QString RowHint(TDirectoryFolder& folder, TDirectory& record) {
    // Read with the folder only when the hint asks for it; unread, the title alone is shown.
    TCommandFailure ignored;
    if (record.DescriptionPending) folder.ReadDescription(record, ignored);
    // With an empty description the joined text ends in a line break, which Trim takes off:
    // "Title\r\n" gives "Title".
    return codec::ToQt(Trim(record.Title + "\r\n" + record.Description))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

namespace {
bool IsCut(const TDirectory& record, const std::vector<int>& cutIds) {
    return std::find(cutIds.begin(), cutIds.end(), record.Id) != cutIds.end();
}
} // namespace

QString RowAccessibleText(const TDirectoryFolder& folder, const TDirectory& record,
                          const std::vector<int>& cutIds) {
    const QString title = codec::ToQt(record.Title);
    QString text;
    switch (folder.KindOf(&record)) {
    case TRowKind::ParentEntry: {
        // The chain holds the shown folder first, then the folders above it.
        const TDirectoryList& chain = folder.Chain();
        text = QStringLiteral("Назад, ") + (chain.Count() > 1 ? codec::ToQt(chain.Items(1)->Title)
                                                              : QStringLiteral("верхний уровень"));
        break;
    }
    case TRowKind::BinRow:
        text = QStringLiteral("Корзина, ") + RecordCountText(record.ChildCount);
        break;
    case TRowKind::Record:
        // As the row shows it: no count while it is not read, nor after a title "...".
        if (!record.IsFolder)
            text = QStringLiteral("Запись, ") + title;
        else if (record.ChildCount < 0 || TitledAsParentEntry(record))
            text = QStringLiteral("Папка, ") + title;
        else
            text = QStringLiteral("Папка, %1, %2").arg(title, RecordCountText(record.ChildCount));
        break;
    }
    if (IsCut(record, cutIds)) text += QStringLiteral(", вырезана для переноса");
    return text;
}

QString RowAccessibleDescription(TDirectoryFolder& folder, TDirectory& record) {
    // A bin record answers with its origin and returns here, so its description is not read.
    if (const TDirectoryBinItem* item = folder.BinItem(&record))
        return codec::ToQt(BinOrigin(*item));
    if (folder.KindOf(&record) != TRowKind::Record) return {};
    TCommandFailure ignored;
    if (record.DescriptionPending) folder.ReadDescription(record, ignored);
    return codec::ToQt(Trim(record.Description))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Only adds traits and clears none: a font still bold from a folder's row would stay bold for a
// plain record, so pass the base font for each row.
void RowFont(const TDirectory& record, const std::vector<int>& cutIds, QFont& font) {
    if (record.IsFolder) font.setBold(true);
    if (IsCut(record, cutIds)) font.setItalic(true);
}

void PaintRowBackground(QPainter& painter, const TDirectoryFolder& folder, const TDirectory& record,
                        const std::vector<int>& cutIds, int rowIndex, const QRect& cellRect,
                        const QPalette& palette) {
    const bool binRow = folder.KindOf(&record) == TRowKind::BinRow;
    // Later assignments win: the cut colour covers the bin's, which covers the stripe. Row 0 is
    // white, row 1 striped.
    QColor background = rowIndex % 2 == 1 ? StripeColor : QColor(Qt::white);
    if (binRow) background = BinColor;
    if (IsCut(record, cutIds)) background = CutColor;
    painter.fillRect(cellRect, background);
    painter.setPen(palette.color(QPalette::Button));
    // Drawn after the fill, which would otherwise cover it.
    painter.drawLine(cellRect.topLeft(), cellRect.topRight());
    // The bin is told from the folders by its picture at the row's right end.
    if (binRow) {
        // At most 16 pixels, less in a low row: a height of 24 gives 16, a height of 14 gives 12.
        // At 16 the picture starts 20 pixels left of the cell's right edge.
        const int side = std::min(cellRect.height() - 2, 16);
        const QRect picture(cellRect.right() - side - 4, cellRect.center().y() - side / 2, side,
                            side);
        dmRes->Picture(2).paint(&painter, picture);
    }
}

QString RecordCountText(int count) {
    // The last digit picks the word unless the last two are 11 to 14: 21 gives "запись" and 22
    // "записи", but 11 and 112 give "записей", as do 0 and 5.
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* word = "записей";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = "запись";
        else if (last >= 2 && last <= 4)
            word = "записи";
    }
    return QStringLiteral("%1 ").arg(count) + QString::fromUtf8(word);
}
