// pellmora-cli: scans folders and imports new files into the catalogue without a display.
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/CatalogueVolumes.h"
#include "catalogue/QuietOpen.h"
#include "catalogue/Store.h"
#include "ingest/FolderScan.h"
#include "platform/FileUtils.h"
#include "reports/HtmlListExport.h"
#include "reports/HtmlUtils.h"
#include "reports/RecordExport.h"
#include "shell/AppCore.h"
#include "shell/cli/CliPrompter.h"

using namespace pellmora;

namespace {

// Printed to standard output for --help, and to standard error after a usage error.
const char kUsage[] =
    "Usage:\n"
    "  pellmora-cli scan FOLDER [--mask PATTERN] [--subdirs] [--sens 0..4]\n"
    "  pellmora-cli scan --aliases [--sens 0..4]\n"
    "  pellmora-cli import FOLDER [--mask PATTERN] [--subdirs] [--sens 0..4]\n"
    "  pellmora-cli import --aliases [--sens 0..4]\n"
    "  pellmora-cli list [--search TEXT] [--last-imported]\n"
    "  pellmora-cli export --format html|csv|json [--search TEXT] [--last-imported]\n"
    "                      [--output FILE]\n"
    "  pellmora-cli volumes [--json]\n"
    "  pellmora-cli --help\n"
    "\n"
    "Every command takes --catalogue PATH; without it the catalogue configured in\n"
    "pellmora.ini is used. A value beginning with Provider= is a connection string,\n"
    "such as \"Provider=PostgreSQL;Host=nas;Port=5432;Database=films;User ID=anna\"\n"
    "for a catalogue on a database server. A passworded catalogue (or a server that\n"
    "wants a password) takes its password from the environment variable\n"
    "PELLMORA_PASSWORD or asks for it on the terminal.\n"
    "scan prints new<TAB>path or known<TAB>path for every file found; import adds\n"
    "the new files as records and prints \"imported N\"; list prints\n"
    "N<TAB>NAME<TAB>path<TAB>FILESIZE<TAB>ADAPTIVE_CRC for every record. In paths\n"
    "and names a backslash is written \\\\, control characters \\n, \\r, \\t or \\xNN.\n"
    "export writes the records that are not phantom, or with --search or\n"
    "--last-imported the records list would print, as the HTML report of the\n"
    "program, as CSV or as JSON (UTF-8), to FILE or to standard output.\n"
    "volumes prints every drive the catalogue's files were found on as\n"
    "uuid<TAB>label<TAB>type<TAB>size<TAB>records<TAB>connected<TAB>lastMountPoint\n"
    "<TAB>lastSeen, or with --json as a JSON array of objects with those keys.\n"
    "Exit status: 0 success, 1 failure, 2 bad command line.\n";

// Filled in by parse. The default mask "*.*" is how parse tells a changed mask apart for list,
// export and volumes. An empty sens means the configured ImportSens.
struct Options {
    QString command;
    QString folder;
    QString mask = "*.*";
    bool subdirs = false;
    std::optional<int> sens;
    bool aliases = false;
    QString catalogue;
    QString search;
    bool lastImported = false;
    QString format;
    QString output;
    bool json = false;
    bool help = false;
};

// Thrown by parse; main turns it into a message, the usage text and exit status 2.
struct UsageError {
    QString text;
};

// Points at the running scan only while runScanOrImport is inside a scan. Every return after it is
// set clears it while the scan still exists. It is atomic because the signal handler reads it.
std::atomic<TFolderScan*> g_scan{nullptr};
// Set by the export's signal handler and polled by the export's progress callback.
std::atomic<int> g_stop{0};

void onStopExport(int) { g_stop = 1; }

void onInterrupt(int) {
    // Only asks the scan to stop. The scan ends at its next check, and the run then reports that
    // it was stopped.
    if (TFolderScan* s = g_scan.load()) s->Stop();
}

// A path or title as one field of one line: control characters and the
// backslash escaped as \n, \r, \t, \\ and \xNN, so a name cannot make a second line.
QString field(const QString& text) {
    // Most names need no escape: they go out as they are, uncopied.
    if (std::none_of(text.begin(), text.end(), [](QChar ch) {
            const char16_t c = ch.unicode();
            return c < 0x20 || c == 0x7f || c == '\\';
        }))
        return text;
    QString o;
    o.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\')
            o += QLatin1String("\\\\");
        else if (c == '\n')
            o += QLatin1String("\\n");
        else if (c == '\r')
            o += QLatin1String("\\r");
        else if (c == '\t')
            o += QLatin1String("\\t");
        else if (c < 0x20 || c == 0x7f)
            o += QString("\\x%1").arg(int(c), 2, 16, QChar('0'));
        else
            o += ch;
    }
    return o;
}

// Lines are converted with the locale's 8-bit encoding; main sets the character type first with
// ensureUtf8CType.
void out(const QString& line) { std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData()); }
void err(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

Options parse(const QStringList& args) {
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // value() moves i onto the option's argument, so that argument is never read as the
        // command or the folder. For example, "--mask *.avi scan D" gives mask "*.avi", command
        // "scan" and folder "D".
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--mask") {
            o.mask = value();
        } else if (a == "--subdirs") {
            o.subdirs = true;
        } else if (a == "--sens") {
            bool ok = false;
            const int s = value().toInt(&ok);
            if (!ok || s < 0 || s > 4) throw UsageError{"--sens takes a level from 0 to 4"};
            o.sens = s;
        } else if (a == "--aliases") {
            o.aliases = true;
        } else if (a == "--catalogue") {
            o.catalogue = value();
        } else if (a == "--search") {
            o.search = value();
        } else if (a == "--last-imported") {
            o.lastImported = true;
        } else if (a == "--format") {
            o.format = value();
        } else if (a == "--output") {
            o.output = value();
        } else if (a == "--json") {
            o.json = true;
        } else if (a.startsWith("--")) {
            throw UsageError{"unknown option " + a};
        } else if (o.command.isEmpty()) {
            o.command = a;
        } else if (o.folder.isEmpty()) {
            o.folder = a;
        } else {
            throw UsageError{"unexpected argument " + a};
        }
    }
    // Help skips the checks of each command, so "pellmora-cli nothing --help" still prints the
    // usage.
    if (o.help) return o;
    const bool exporting = o.command == "export";
    if (o.json && o.command != "volumes") throw UsageError{"--json belongs to volumes"};
    if (!exporting && (!o.format.isEmpty() || !o.output.isEmpty()))
        throw UsageError{"--format and --output belong to export"};
    if (o.command == "scan" || o.command == "import") {
        // Exactly one of the two is required: a folder together with --aliases throws, and so does
        // neither.
        if (o.aliases == !o.folder.isEmpty())
            throw UsageError{o.command + " takes either a FOLDER or --aliases"};
        if (!o.search.isEmpty() || o.lastImported)
            throw UsageError{"--search and --last-imported belong to list and export"};
    } else if (o.command == "list") {
        // sens is an optional, so it counts as given even when its value is 0.
        if (!o.folder.isEmpty() || o.aliases || o.subdirs || o.sens || o.mask != "*.*")
            throw UsageError{"list takes only --search, --last-imported and --catalogue"};
    } else if (exporting) {
        if (!o.folder.isEmpty() || o.aliases || o.subdirs || o.sens || o.mask != "*.*")
            throw UsageError{
                "export takes only --format, --search, --last-imported, --output and "
                "--catalogue"};
        if (o.format != "html" && o.format != "csv" && o.format != "json")
            throw UsageError{"export needs --format html, csv or json"};
    } else if (o.command == "volumes") {
        if (!o.folder.isEmpty() || o.aliases || o.subdirs || o.sens || o.mask != "*.*" ||
            !o.search.isEmpty() || o.lastImported)
            throw UsageError{"volumes takes only --json and --catalogue"};
    } else if (o.command.isEmpty()) {
        throw UsageError{"no command given"};
    } else {
        throw UsageError{"unknown command " + o.command};
    }
    return o;
}

// Opens the catalogue without any dialog; the reason on failure.
std::optional<QString> openCatalogue(TAppContext& ctx, const QString& given,
                                     CliPrompter& prompter) {
    // A value that begins with "Provider=" is a whole connection string (a server's).
    QString connStr = ctx.config.ConnStr;
    // A value that starts with "Provider=" is recognised after trimming and in any case. Any other
    // value that is not empty is made an absolute path and wrapped as a Jet connection string. An
    // empty value keeps the configured ConnStr.
    if (given.trimmed().startsWith("Provider=", Qt::CaseInsensitive))
        connStr = given;
    else if (!given.isEmpty())
        connStr = BuildJetConnectionString(fullPath(given));
    // Returns the reason when the catalogue cannot be opened, and nothing on success. The prompter
    // serves the password request that the usage text describes.
    return OpenCatalogueQuietly(ctx.dm, connStr, prompter);
}

class ProgressLine {
public:
    // Decides once, at construction, whether standard error is a terminal.
    ProgressLine() : tty_(::isatty(STDERR_FILENO) == 1) { clock_.start(); }
    bool terminal() const { return tty_; }
    void show(int done, int total, const QString& path) {
        if (tty_) {
            // Redraws at most every 100 ms, but always draws the final count.
            if (clock_.elapsed() < 100 && done != total) return;
            clock_.restart();
            const int width = 30;
            // With done 7 and total 20, 30*7/20 gives 10 '#' followed by 20 spaces. A total of 0
            // shows a full bar.
            const int filled = total > 0 ? width * done / total : width;
            // The carriage return goes back to the start of the line, and "\x1b[K" clears whatever
            // a longer earlier name left behind. The file name is cut to 40 characters.
            std::fprintf(stderr, "\r[%s%s] %d/%d %s\x1b[K", QByteArray(filled, '#').constData(),
                         QByteArray(width - filled, ' ').constData(), done, total,
                         QFileInfo(path).fileName().left(40).toLocal8Bit().constData());
            std::fflush(stderr);
            shown_ = true;
        } else {
            // Without a terminal, every call writes its own line and nothing is throttled. The
            // file being imported is numbered from 1: done 0 and total 5 give "importing 1/5 …".
            err(QString("importing %1/%2 %3").arg(done + 1).arg(total).arg(field(path)));
        }
    }
    void finish() {
        // Ends the bar's line, so the messages that follow start on a fresh line.
        if (shown_) std::fprintf(stderr, "\n");
        shown_ = false;
    }

private:
    bool tty_;
    bool shown_ = false;
    QElapsedTimer clock_;
};

int runScanOrImport(TAppContext& ctx, CliPrompter& prompter, const Options& o) {
    QList<TAliasInfo> entries;
    if (o.aliases) {
        if (!LoadAliases(ctx.dm, entries)) {
            err("pellmora-cli: the aliases cannot be read");
            return 1;
        }
    } else {
        const QFileInfo fi(o.folder);
        if (!fi.isDir()) {
            err("pellmora-cli: folder not found: " + o.folder);
            return 1;
        }
        // A folder from the command line becomes a single alias entry built from its path, its
        // subfolder flag, its mask and its full path.
        entries << TAliasInfo(o.folder, o.subdirs, o.mask, fullPath(o.folder));
    }
    // A run reads each row of the catalogue once: through a memory map every page it
    // read would stay resident to the end.
    ctx.dm.Store().ReadEachRowOnce();
    TFolderScan scan(ctx.dm, prompter, ctx.volumes);
    // The scan is published before the handlers are installed, so an interrupt during the scan
    // reaches it.
    g_scan = &scan;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // --sens overrides the configured sensitivity for this run only.
    const int sens = o.sens.value_or(ctx.config.ImportSens);
    const bool importing = o.command == "import";
    QList<QList<TFoundFile>> found;
    int total = 0;
    TFolderScan::TEntryHooks hooks;
    // Called once for each entry i with its files. total counts every file found. Only a scan
    // prints the new and known lines. Each entry's files are kept in found, in entry order, for
    // the import phase.
    hooks.after = [&](int i, QList<TFoundFile>& files, int) {
        total += files.size();
        if (!scan.LastWalk().StatusLine().isEmpty())
            err("pellmora-cli: " + entries[i].path + ": " + scan.LastWalk().StatusLine());
        if (!importing)
            for (const TFoundFile& f : files) out((f.ticked ? "new\t" : "known\t") + field(f.path));
        found << files;
    };
    // Imports into a server catalogue go one at a time, from the snapshot to the last commit.
    if (importing) {
        bool told = false;
        scan.OnProgress = [&told](const TScanProgress& p) {
            // std::exchange sets told and returns its old value, so the message is printed only at
            // the first Waiting.
            if (p.phase != TScanProgress::Waiting || std::exchange(told, true)) return;
            err("pellmora-cli: another import into this catalogue is running; waiting for it");
        };
        // Fails when the lock is not taken, which includes a stop requested while waiting for it.
        if (!scan.LockImports()) {
            g_scan = nullptr;
            if (scan.StopRequested()) err("pellmora-cli: stopped");
            return 1;  // a failure's message is on standard error
        }
        // The waiting message is no longer wanted once the lock is held.
        scan.OnProgress = nullptr;
    }
    // fresh is the number of new files; a negative value means the scan failed.
    const int fresh = scan.RunScan(sens, entries, hooks);
    if (fresh < 0) {
        g_scan = nullptr;
        return 1;  // the message is on standard error
    }
    // For example, total 12 and fresh 5 give "12 files found, 5 new, 7 known".
    err(QString("%1 files found, %2 new, %3 known").arg(total).arg(fresh).arg(total - fresh));
    if (!importing) {
        g_scan = nullptr;
        // A scan that was stopped exits with 1 even though its lines were printed.
        return scan.StopRequested() ? 1 : 0;
    }

    ProgressLine bar;
    // Only the importing phase moves the bar. fresh is its total, so the bar fills at the last new
    // file.
    scan.OnProgress = [&](const TScanProgress& p) {
        if (p.phase == TScanProgress::Importing) bar.show(p.done, fresh, p.path);
    };
    // BeginImport and EndImport bracket the loop. EndImport and UnlockImports also run after a
    // break.
    scan.BeginImport();
    int imported = 0;
    bool failed = false;
    for (QList<TFoundFile>& files : found) {
        if (scan.StopRequested()) break;
        const int n = scan.ImportEntry(files);
        if (n < 0) {
            failed = true;
            // A failed entry returns no count, so only the files in it that are marked imported
            // are added.
            for (const TFoundFile& f : files) imported += f.imported;
            break;
        }
        imported += n;
    }
    scan.EndImport();
    scan.UnlockImports();
    // Only what the catalogue committed counts; a refused group ends the run.
    failed = failed || scan.ImportRefused();
    bar.finish();
    g_scan = nullptr;
    // "imported N" is printed on every path that reaches here, including failure and stop.
    out(QString("imported %1").arg(imported));
    if (failed && !scan.ImportFailure().isEmpty()) err("pellmora-cli: " + scan.ImportFailure());
    if (failed) err(QString("pellmora-cli: the import failed; %1 files were stored").arg(imported));
    if (scan.StopRequested() && !failed) err("pellmora-cli: stopped");
    // Exits with 1 when the run failed or was stopped.
    return failed || scan.StopRequested() ? 1 : 0;
}

// Walks the records that list prints for the options, in record-number order.
void forListedRecords(TAppContext& ctx, const Options& o,
                      const std::function<void(const TStoreRow& q, const QString& path)>& each) {
    // The callback reads these columns by position: 0 N, 1 NAME, 2 to 9 the four location flag and
    // path pairs, 10 FILESIZE, 11 ADAPTIVE_CRC, 12 ALTNAMES and 13 LAST_IMPORTED. Returning true
    // goes on to the next row.
    ctx.dm.Store().ListRows({"N", "NAME", "ISON_HDD", "HDD_FULLNAME", "ISON_CD", "CD_FILENAME",
                             "ISON_LOCALNET", "LOCALNET_URL", "ISON_FTP", "FTP_URL", "FILESIZE",
                             "ADAPTIVE_CRC", "ALTNAMES", "LAST_IMPORTED"},
                            {}, [&](const TStoreRow& q) {
                                if (o.lastImported && q.Int(13) == 0) return true;
                                QString path;
                                // The path comes from the first location whose flag is set, in the
                                // order HDD, CD, local network, FTP. If HDD is off and CD is on, k
                                // is 1 and the path comes from column 5, CD_FILENAME. A record
                                // with no flag set has an empty path.
                                for (int k = 0; k < 4 && path.isEmpty(); ++k)
                                    if (q.Int(2 + 2 * k) != 0) path = q.Text(3 + 2 * k);
                                const QString name = q.Text(1);
                                // The search text matches the name, the path or ALTNAMES, ignoring
                                // case. An empty search lets every row through.
                                if (!o.search.isEmpty() &&
                                    !name.contains(o.search, Qt::CaseInsensitive) &&
                                    !path.contains(o.search, Qt::CaseInsensitive) &&
                                    !q.Text(12).contains(o.search, Qt::CaseInsensitive))
                                    return true;
                                each(q, path);
                                return true;
                            });
}

int runList(TAppContext& ctx, const Options& o) {
    try {
        forListedRecords(ctx, o, [](const TStoreRow& q, const QString& path) {
            const QString name = q.Text(1);
            bool numeric = false;
            // A CRC that is not numeric, such as a null, is printed as FFFFFFFF. A numeric one is
            // cut to its low 32 bits and printed as 8 uppercase hex digits, so 48879 becomes
            // 0000BEEF.
            const qint64 crc = q.Value(11).toLongLong(&numeric);
            const quint32 word = numeric ? static_cast<quint32>(crc) : 0xFFFFFFFFu;
            out(QString("%1\t%2\t%3\t%4\t%5")
                    .arg(q.Text(0), field(name), field(path), q.Text(10),
                         QString("%1").arg(word, 8, 16, QChar('0')).toUpper()));
        });
    } catch (const EDbError& e) {
        err("pellmora-cli: the catalogue cannot be read: " + e.text());
        return 1;
    }
    return 0;
}

bool writeOut(const QByteArray& bytes) {
    // Empty output counts as written. Otherwise the write succeeds only when fwrite wrote every
    // byte.
    return bytes.isEmpty() ||
           std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

int runExport(TAppContext& ctx, const Options& o) {
    std::optional<QSet<QString>> keys;
    std::optional<TReportFile> file;
    if (!o.output.isEmpty()) {
        // The output is opened before anything is read, so an output that cannot be written fails
        // before any work is done.
        file.emplace(fullPath(o.output));
        if (!file->ok()) {
            err("pellmora-cli: cannot write " + o.output + ": " + file->error());
            return 1;
        }
    }
    const auto sink = [&](const QByteArray& bytes) {
        // Writes to the --output file when one was given, and to standard output otherwise.
        return file ? file->write(bytes) : writeOut(bytes);
    };
    ProgressLine bar;
    const TExportProgress progress = [&](qint64 done, qint64 total) {
        // Only a terminal shows progress: a report on standard error is not wanted in a log.
        if (bar.terminal()) bar.show(int(done), int(total), "records");
        // Returns false once SIGINT or SIGTERM has set g_stop; false asks the export to stop.
        return g_stop.load() == 0;
    };
    std::signal(SIGINT, onStopExport);
    std::signal(SIGTERM, onStopExport);
    bool done = false;
    try {
        // Keys, which hold each record's N as text, exist only with --search or --last-imported.
        // Without them the export covers the records that are not phantom, as the usage text says.
        if (!o.search.isEmpty() || o.lastImported) {
            keys.emplace();
            forListedRecords(ctx, o,
                             [&](const TStoreRow& q, const QString&) { keys->insert(q.Text(0)); });
        }
        if (o.format == "html") {
            TListExportRequest r;
            r.keys = keys;
            r.charset = ctx.config.InfoSheetDefCharset;
            // The report's date is today's date in the system locale's short format.
            r.date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
            r.homeSite = kHomeSite;
            const std::optional<QByteArray> page = BuildListFile(ctx.dm, r, progress);
            // done is false when no page was built or the sink refused it.
            done = page && sink(*page);
        } else {
            done =
                ExportRecords(ctx.dm, o.format == "csv" ? TRecordFormat::Csv : TRecordFormat::Json,
                              keys, sink, progress);
        }
    } catch (const EDbError& e) {
        bar.finish();
        err("pellmora-cli: the catalogue cannot be read: " + e.text());
        return 1;
    }
    bar.finish();
    // The stop check comes before the write check, so a stopped run reports "stopped" and never
    // reaches commit.
    if (g_stop.load() != 0) {
        err("pellmora-cli: stopped");
        return 1;
    }
    if (!done || (file && !file->commit())) {
        err("pellmora-cli: cannot write " + (file ? o.output : QString("the output")) +
            (file ? ": " + file->error() : QString()));
        return 1;
    }
    // Flushing reveals write errors that stdio had still been holding in its buffer.
    if (!file && std::fflush(stdout) != 0) {
        err("pellmora-cli: cannot write the output");
        return 1;
    }
    return 0;
}

int runVolumes(TAppContext& ctx, const Options& o) {
    QHash<QString, VolumeIdentity> mounted;
    // The volumes known now, keyed by Key(), so that each stored volume can be looked up by its
    // key.
    for (const VolumeIdentity& v : ctx.volumes.KnownVolumes()) mounted.insert(v.Key(), v);
    QJsonArray all;
    for (const cataloguevolumes::TStoredVolume& v :
         cataloguevolumes::Volumes(ctx.dm.MainADOConnection)) {
        const auto now = mounted.constFind(v.key);
        const bool connected = now != mounted.cend();
        // A connected volume is seen now, where it is mounted now.
        const QString mountPoint = connected ? now->mountPoint : v.lastMountPoint;
        // A volume that is not connected shows its stored lastSeen. An invalid date gives an empty
        // string, which becomes null in JSON.
        const QString seen = connected ? QDateTime::currentDateTime().toString(Qt::ISODate)
                                       : v.lastSeen.toString(Qt::ISODate);
        if (o.json) {
            all.append(
                QJsonObject{{"uuid", v.uuid},
                            {"label", v.ShownLabel()},
                            {"type", v.fsType},
                            {"size", v.size >= 0 ? QJsonValue(double(v.size)) : QJsonValue()},
                            {"records", double(v.records)},
                            {"connected", connected},
                            {"lastMountPoint", mountPoint},
                            {"lastSeen", seen.isEmpty() ? QJsonValue() : QJsonValue(seen)}});
        } else {
            // Text fields are escaped with field(); the numbers, "yes"/"no" and the ISO date need
            // no escape.
            out(QStringList{field(v.uuid), field(v.ShownLabel()), field(v.fsType),
                            v.size >= 0 ? QString::number(v.size) : QString(),
                            QString::number(v.records), connected ? "yes" : "no", field(mountPoint),
                            seen}
                    .join('\t'));
        }
    }
    if (o.json) {
        // The array goes out as one document at the end, so a catalogue without volumes prints
        // "[]".
        const QByteArray text = QJsonDocument(all).toJson(QJsonDocument::Indented);
        if (!writeOut(text)) return 1;
    }
    if (std::fflush(stdout) != 0) {
        err("pellmora-cli: cannot write the output");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ensureUtf8CType();
    QCoreApplication app(argc, argv);
    // The tool reports on standard error itself; the log stays for those who ask for it.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules("pellmora.*.warning=false");
    QStringList args = QCoreApplication::arguments();
    // Drops the program's name, which parse would otherwise take as the command.
    args.removeFirst();
    Options o;
    try {
        o = parse(args);
    } catch (const UsageError& e) {
        err("pellmora-cli: " + e.text);
        std::fputs(kUsage, stderr);
        // Exit status 2 marks a bad command line, as the usage text states.
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // The program's own configuration, found where the program finds it.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const AppPaths defaults = AppPaths::forApplication();
    const AppPaths paths(exe.absolutePath(), "pellmora", QDir::cleanPath(defaults.configDir()),
                         QDir::cleanPath(defaults.dataDir()));
    CliPrompter prompter;
    CliRecordEditor editor;
    CliCatalogueDialogs catalogueDialogs;
    TAppContext ctx(paths, prompter, editor, catalogueDialogs);
    // The configuration must be loaded before the catalogue is opened, because an empty
    // --catalogue falls back to its ConnStr.
    ctx.config.Load();
    if (const auto why = openCatalogue(ctx, o.catalogue, prompter)) {
        err("pellmora-cli: " + *why);
        return 1;
    }
    if (o.command == "list") return runList(ctx, o);
    if (o.command == "export") return runExport(ctx, o);
    if (o.command == "volumes") return runVolumes(ctx, o);
    // Imports keep each file's volume, as the program's do.
    if (o.command == "import" && !ctx.dm.MainADOConnection.IsServer())
        cataloguevolumes::Ensure(ctx.dm.MainADOConnection);
    return runScanOrImport(ctx, prompter, o);
}
