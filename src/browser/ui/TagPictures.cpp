/*
 * Loads the fixed set of tag pictures from the built-in resources once, on first use, and hands
 * them out by index.
 */
#include "browser/ui/TagPictures.h"

#include <QList>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped out here.
static void initTagPictures() { Q_INIT_RESOURCE(tags); }

namespace pellmora {

namespace {

constexpr int kPictures = 36;

const QList<QIcon>& pictures() {
    static const QList<QIcon> list = [] {
        initTagPictures();
        QList<QIcon> l;
        for (int i = 0; i < kPictures; ++i)
            l << QIcon(QString(":/tags/tag%1.png").arg(i, 2, 10, QChar('0')));
        return l;
    }();
    return list;
}

}  // namespace

int TagPictureCount() { return kPictures; }

QIcon TagPicture(int index) {
    return index >= 0 && index < kPictures ? pictures().at(index) : QIcon();
}

}  // namespace pellmora
