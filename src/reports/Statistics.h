#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

class TMainDataModule;
struct TRowFilter;

// The statistics pages: each request ("general", "year?phantom=0", ...) is
// answered with the lines of one page, counted afresh in the catalogue.
class TStatsPages {
public:
    explicit TStatsPages(TMainDataModule& dm, const QString& title = "Pellmora");

    // The charset the pages declare; rebuilds the page header.
    void SetCharset(const QString& charset);
    QString Charset() const { return charset_; }
    QString PageHeader() const { return header_; }
    QString CurrentRequest() const { return current_; }

    // Remembers the request and builds its page. Throws EDbError when the
    // catalogue cannot be read.
    QStringList Generate(const QString& request);

    // A share of the total as the pages write it, and the bar's width.
    static QString Percentage(qint64 count, qint64 total);
    static int BarWidth(qint64 count, qint64 total);

private:
    qint64 count(const TRowFilter& filter);
    QString totalRow(bool phantoms, qint64& total);
    QString countRow(const QString& label, qint64 count, qint64 total, const QString& colour);
    void pageEnd(QStringList& lines, const QString& page);
    QString phantomSwitch(const QString& page, bool phantoms);
    void buildGroupedPage(QStringList& lines, const QString& title, const QString& page,
                          const QString& column, const QString& prefix, const QString& suffix,
                          const QString& emptyLabel, const QString& emptyValue, bool descending,
                          bool phantoms);

    TMainDataModule& dm_;
    QString title_;
    QString charset_;
    QString header_;
    QString current_;
};

// The page as our embedded view shows it: it sizes only tables and pictures,
// so each bar (a sized block in the written page) becomes a one-cell table.
QString StatsPageForView(const QString& page);

}  // namespace pellmora
