#include "uRVUtils.h"

#include <QTextBrowser>

void PrepareRichView(QTextBrowser* rv) {
    // A link's target is the text the page stores: the window decides what to do with it, the
    // view never follows it on its own (neither inside the view nor on the desktop).
    rv->setOpenLinks(false);
    rv->setOpenExternalLinks(false);
    rv->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    rv->setUndoRedoEnabled(false);
}
