#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace pellmora {

// A candidate film of a search page.
struct TGatherCandidate {
    QString title;
    QString url;
};

// The film database's pages are written in Windows-1251; their markers are
// compared with the page's own text in that code page.
QString GatherPageText(const QByteArray& page);

// The search text as the query value of an address: the text's bytes in
// Windows-1251, controls, blanks, bytes above 128, the reserved characters of
// an address and "%*<>" written as %XX.
QString GatherQueryValue(const QString& text);

// The address of the search page for text; base is the site's scheme and host.
QString GatherSearchUrl(const QString& base, const QString& text);

// The candidates of a search page in the order found; none when the page's
// title does not say it is a result list.
QList<TGatherCandidate> ParseGatherSearchPage(const QByteArray& page, const QString& base);

// The named values of a film's detail page, in the order of the rows looked for;
// values not found or empty are left out.
QList<QPair<QString, QString>> ParseGatherDetailPage(const QByteArray& page);

// How the results of indices are dealt to detail workers: one list per worker.
QList<QList<int>> DealGatherIndices(const QList<int>& indices, bool multithread, int maxThreads);

}  // namespace pellmora
