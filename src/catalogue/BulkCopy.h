#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

class TDbConnection;

// Copies the records of another catalogue file into the open catalogue with one
// statement per slice and table, in either storage of MAIN_TABLE on either side:
// the source is attached to the catalogue's connection and only read (no
// statement may change it, no transaction locks it), the records get new
// numbers in the source's order, and long texts already packed stay packed.
class TBulkCopy {
public:
    TBulkCopy(TDbConnection& target, const QString& sourcePath);
    ~TBulkCopy();
    TBulkCopy(const TBulkCopy&) = delete;
    TBulkCopy& operator=(const TBulkCopy&) = delete;

    // Attaches the source and plans the statements for the columns; false with why.
    bool Prepare(const QStringList& columns, QString* why);

    struct Slice {
        int rows = 0;     // source rows in the slice; 0 at the end
        int copied = -1;  // rows copied, or -1 when the slice changed nothing
        qint64 last = 0;  // key of the slice's last source row
        QString why;      // what stopped the slice
    };
    // Copies the next source rows with keys in (from, to] in one transaction;
    // lastUpdate is the LU_DATE of every row. Throws EDbError when the source
    // cannot be read.
    Slice Next(qint64 from, qint64 to, const QString& lastUpdate);

private:
    TDbConnection& target_;
    QString sourcePath_;
    bool attached_ = false;
    QString fill_, lock_, rows_, texts_, nextNumber_;
};

}  // namespace pellmora
