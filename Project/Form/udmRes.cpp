/*
 * Loads numbered PNG pictures from the built-in resources into two fixed-size lists and joins the
 * sizes of one index into a single icon on request. The constructor registers the resources before
 * it looks for files, since they cannot be found earlier, and a number without a file keeps a null
 * icon.
 */
#include "udmRes.h"

#include <QFile>

TdmRes* dmRes = nullptr;

// The pictures are built into the program's static library; its resources are registered here,
// outside any namespace, as the resource compiler requires.
static void RegisterPictures() { Q_INIT_RESOURCE(udmRes); }

TImageList::TImageList(int size, int count) : FSize(size), FImages(size_t(count)) {}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return FImages[size_t(index)];
}

// Unlike Icon, which answers a bad index with a null icon, this throws std::out_of_range.
void TImageList::SetIcon(int index, const QIcon& icon) { FImages.at(size_t(index)) = icon; }

TdmRes::TdmRes() : il32(32, ImageCount), il24(24, ImageCount) {
    RegisterPictures();
    for (TImageList* list : {&il32, &il24})
        for (int i = 0; i < ImageCount; ++i) {
            const QString file = QStringLiteral(":/il%1/%2.png").arg(list->Size()).arg(i);
            if (QFile::exists(file))
                list->SetIcon(i, QIcon(file));
        }
    dmRes = this;
}

TdmRes::~TdmRes() {
    if (dmRes == this)
        dmRes = nullptr;
}

QIcon TdmRes::Picture(int index) const {
    QIcon icon;
    for (const TImageList* list : {&il24, &il32}) {
        const QIcon picture = list->Icon(index);
        if (!picture.isNull())
            icon.addPixmap(picture.pixmap(list->Size()));
    }
    // The 48 and 64 files only add to a picture that the lists already hold.
    if (icon.isNull()) return icon;
    for (const int size : {48, 64}) {
        const QString file = QStringLiteral(":/il%1/%2.png").arg(size).arg(index);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}
