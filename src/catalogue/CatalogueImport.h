#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace pellmora {

class Prompter;
class TDbConnection;
class TMainDataModule;

// Copies the records, tags and aliases of another catalogue file (schema
// versions 0 to 6) into the open catalogue.
class TCatalogueImporter {
public:
    enum What { RecordsOnly = 0, TagsOnly = 1, RecordsAndTags = 2 };

    TCatalogueImporter(TMainDataModule& dm, Prompter& prompter);

    QString SourcePath;
    What Choice = RecordsAndTags;
    bool ImportAliases = true;

    // Progress reports for the dialog.
    std::function<void(const QString&)> OnStatus;
    std::function<void(int position, int maximum)> OnProgress;
    std::function<void(bool)> OnProgressEnabled;
    // Called every few milliseconds while records are copied, so that the caller can
    // keep its window responsive; it must not start another import.
    std::function<void()> OnBusy;

    // Runs the import and shows its report or error. True when it ran to its end.
    bool Start();
    bool Running() const { return running_; }
    // Ends a running import after the group of rows it is copying: what was
    // committed stays, nothing else is copied.
    void RequestStop() { stopRequested_ = running_; }
    bool Stopped() const { return stopped_; }

    int RecordsImported() const { return records_; }
    int TagsImported() const { return tags_; }
    int AliasesImported() const { return aliases_; }

    // The new genre number of a genre of the old nine-genre numbering.
    static int MapOldGenre(int oldGenre);

private:
    bool run();
    void status(const QString& text);
    int copyTable(TDbConnection& source, const QString& table, const QStringList& columns,
                  int version);
    // Copies the source rows whose key lies in (from, to] one by one; the rows copied.
    int copyRows(TDbConnection& source, const QString& table, const QString& key,
                 const QStringList& columns, int version, qint64 from, qint64 to, int& done,
                 int total);
    // Copies MAIN_TABLE slice by slice with one statement per table; the rows copied.
    // Falls back to copyRows for a slice that cannot be copied at once.
    int copyMainInBulk(TDbConnection& source, const QString& key, const QStringList& columns,
                       int version, qint64 lastRow, int total);
    void busy();

    TMainDataModule& dm_;
    Prompter& prompter_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool stopped_ = false;
    int records_ = 0;
    int tags_ = 0;
    int aliases_ = 0;
    QElapsedTimer sinceEvents_;
};

}  // namespace pellmora
