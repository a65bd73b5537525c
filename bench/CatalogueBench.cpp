// Timings of what users wait for, on a generated catalogue. Run with --help.
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "app/IniFile.h"
#include "bench/BenchSupport.h"
#include "bench/CatalogueGenerator.h"
#include "bench/ServerBench.h"
#include "browser/Appearance.h"
#include "catalogue/CatalogueImport.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/StorageLayout.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "reports/RecordExport.h"
#include "shell/AppCore.h"

using namespace pellmora;
using bench::TFigures;
using bench::ValueOf;

int RunWindowChild(QElapsedTimer& sinceApp, const QString& home, const QString& catalogue,
                   bool lean, bool open);
void RunIngestBench(const QString& dir, TFigures& figures);
void RunFolderScanBench(const QString& dir, const QString& catalogue, int files,
                        const QString& clip);
void RunScanFigures(const QString& dir, const QString& catalogue, int files, TFigures& figures);
void RunRecordsBench(const QString& dir, const QString& master, int records);
void RunRecheckBench(const QString& dir, int records);
void RunFileOpsBench(const QString& dir, qint64 copyMb);
void RunTagsBench(TMainDataModule& dm, int records);
void RunQuitBench(const QString& dir, TFigures& figures);
void RunReportsBench(const QString& dir, const QString& master, int records, TFigures& figures);
void RunToolsBench(const QString& dir, const QString& master, int records, TFigures& figures);
void RunFtpBench(const QString& dir, TFigures& figures);
void RunImportBench(const QString& dir, TFigures& figures);

namespace {

// The folder of real clips the window children import, empty for none.
QString clipsDir;

const char kUsage[] =
    "Usage: pellmora_bench [--records N] [--json FILE]\n"
    "Times what users of Pellmora wait for on a generated catalogue of N records\n"
    "(default 100000; kept in bench-data/ of the current folder for later runs).\n"
    "Every figure is the median of 3 runs; \"first\" figures come from a fresh process.\n"
    "The window figures run in the user's locale, or in en_US when that is C; a\n"
    "figure ending in _cpu_s is the processor time of the one before it.\n"
    "  --records N   catalogue size\n"
    "  --json FILE   also write the figures as one JSON object to FILE\n"
    "  --copy-mb N   size of the file the file-operation timings copy (default 2048)\n"
    "  --help        this text\n";

struct Options {
    int records = 100000;
    QString json;
    QString childHome, childCatalogue;  // the window measurements, in a child process
    bool childLean = false;
    bool childOpen = false;  // only the opening, on a list saved as showing every category
    qint64 copyMb = 2048;
};

// false with a message for anything unknown; nothing is created before this.
bool parse(int argc, char** argv, Options& o, bool& help) {
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--records" && hasValue) {
            bool ok = false;
            o.records = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            if (!ok || o.records < 10) {
                std::fprintf(stderr, "pellmora_bench: --records needs a number of at least 10\n");
                return false;
            }
        } else if (a == "--copy-mb" && hasValue) {
            bool ok = false;
            o.copyMb = QString::fromLocal8Bit(argv[++i]).toLongLong(&ok);
            if (!ok || o.copyMb < 1) {
                std::fprintf(stderr, "pellmora_bench: --copy-mb needs a number of at least 1\n");
                return false;
            }
        } else if (a == "--json" && hasValue) {
            o.json = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--child-window" && i + 2 < argc) {
            o.childHome = QString::fromLocal8Bit(argv[++i]);
            o.childCatalogue = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--lean") {
            o.childLean = true;
        } else if (a == "--open") {
            o.childOpen = true;
        } else {
            std::fprintf(stderr, "pellmora_bench: unknown or incomplete argument '%s'\n%s", argv[i],
                         kUsage);
            return false;
        }
    }
    return true;
}

void prepareHome(const QString& home) {
    QDir().mkpath(home + "/DefDb");
    QFile::remove(home + "/DefDb/CDB.pmc.template");
    QFile::copy(PELLMORA_TEMPLATE, home + "/DefDb/CDB.pmc.template");
}

QString freshCopy(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::remove(to + "-journal");
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

// Every category of a catalogue and the empty one: the saved set of "All categories".
QString allCategoriesText(const QString& catalogue) {
    TDbConnection c;
    c.SetConnectionString("Data Source=" + catalogue);
    c.Open();
    QStringList all = {QString()};
    TDbCursor rows(c, "SELECT CATEGORY FROM MAIN_TABLE GROUP BY CATEGORY");
    while (rows.Next())
        if (!rows.Text(0).isEmpty()) all << rows.Text(0);
    c.Close();
    return CatListText(all);
}

// The window figures of one fresh child process, by key. Every child starts from
// a fresh configuration: the one before saves its filters and layout on exit.
// catList: the saved category set, empty for a first start (uncategorised).
QMap<QString, double> windowChild(const QString& home, const QString& catalogue, bool lean,
                                  const QString& password, const QString& catList) {
    const QString ini = AppPaths::portable(home, "bench").configFile();
    QFile::remove(ini);
    if (!catList.isEmpty()) {
        IniFile f(ini);
        f.setValue(FilterInfoSection(kMainWindowComponent), "CatList", catList);
        if (!f.save()) qFatal("cannot write the benchmark's configuration");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Titles are sorted by the locale's collation keys, as for almost every user.
    if (QLocale().language() == QLocale::C) env.insert("LC_ALL", "en_US.UTF-8");
    if (!password.isEmpty()) env.insert("PELLMORA_BENCH_PASSWORD", password);
    if (!clipsDir.isEmpty()) env.insert("PELLMORA_BENCH_CLIPS", clipsDir);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The child counts its opening from here too: process start, libraries and all.
    env.insert("PELLMORA_BENCH_STARTED", QString::number(static_cast<double>(now.tv_sec) +
                                                             static_cast<double>(now.tv_nsec) / 1e9,
                                                         'f', 9));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {"--child-window", home, catalogue};
    if (lean) args << "--lean";
    if (!catList.isEmpty()) args << "--open";
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    QMap<QString, double> values;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0) values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toDouble());
    }
    if (p.exitCode() != 0) std::fprintf(stderr, "a window measurement failed\n");
    return values;
}

// Medians over fresh children, three unless told.
QMap<QString, double> windowMedians(const QString& home, const QString& catalogue, bool lean,
                                    const QString& password = {}, const QString& catList = {},
                                    int children = 3) {
    QMap<QString, std::vector<double>> runs;
    for (int i = 0; i < children; ++i) {
        const auto values = windowChild(home, catalogue, lean, password, catList);
        for (auto it = values.begin(); it != values.end(); ++it) runs[it.key()].push_back(*it);
    }
    QMap<QString, double> medians;
    for (auto it = runs.begin(); it != runs.end(); ++it)
        medians.insert(it.key(), bench::Median(*it));
    return medians;
}

// The engine stepping the list's columns over every row, read as stored: the floor
// for a refresh.
double rawScan(const QString& catalogue) {
    TDbConnection c;
    c.SetConnectionString("Data Source=" + catalogue);
    c.Open();
    const double s = bench::MedianSeconds(3, [&] {
        TDbCursor rows(c,
                       "SELECT N, NAME, ISON_HDD, ISON_CD, ISON_LOCALNET, ISON_FTP, FILESIZE, "
                       "GENRE_ID, RATING, CREATE_DATE, CATEGORY, YEAR, COUNTRY, TAGS, "
                       "LAST_IMPORTED, ALTNAMES, KEYWORDS, NOTES FROM MAIN_TABLE "
                       "WHERE PHANTOM = 0");
        qint64 sum = 0;
        while (rows.Next()) {
            for (int i : {0, 2, 3, 4, 5, 7, 8, 11, 14}) sum += rows.Int(i);
            for (int i : {1, 6, 9, 10, 12, 13, 15, 16, 17})
                sum += static_cast<qint64>(rows.Utf8(i).size());
        }
        if (sum == 42) std::printf(" ");
    });
    c.Close();
    return s;
}

// One record read whole by its number, as a one-record command reads it: the floor
// for the list following one edit. Seconds per record, over 1,000 spread numbers.
double rowReadByKey(const QString& catalogue) {
    TDbConnection c;
    c.SetConnectionString("Data Source=" + catalogue);
    c.Open();
    std::vector<qint64> numbers;
    {
        TDbCursor all(c, "SELECT N FROM MAIN_TABLE");
        while (all.Next()) numbers.push_back(all.Int(0));
    }
    std::mt19937 random(43);
    std::shuffle(numbers.begin(), numbers.end(), random);
    numbers.resize(std::min<size_t>(numbers.size(), 1000));
    const double s = bench::MedianSeconds(3, [&] {
        qint64 sum = 0;
        for (qint64 n : numbers) {
            TDbCursor row(c, "SELECT * FROM MAIN_TABLE WHERE N = ?", {n});
            while (row.Next())
                for (int i = 0; i < row.ColumnCount(); ++i)
                    sum += static_cast<qint64>(row.Utf8(i).size());
        }
        if (sum == 42) std::printf(" ");
    });
    c.Close();
    return numbers.empty() ? bench::kMissing : s / static_cast<double>(numbers.size());
}

// Seconds of reading what an import reads of each clip, without a catalogue.
double readClips(const QStringList& clips) {
    QElapsedTimer t;
    t.start();
    for (const QString& clip : clips) {
        QStringList lines;
        ReadMediaInfo(clip, lines);
        qint64 size = 0;
        FileSizeOf(clip, size);
        AdaptiveCrcOf(clip);
    }
    return t.nsecsElapsed() / 1e9;
}

// Seconds of one program run with its standard output in outFile.
double runProcess(const QString& program, const QStringList& args, const QString& outFile) {
    QProcess p;
    p.setStandardOutputFile(outFile);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return bench::kMissing;
    }
    return s;
}

// The CSV export of every record by the command-line tool, against the engine's own
// shell writing the same columns as CSV from a copy whose texts are stored plain.
// Both are whole processes, timed alike, in turns.
void exportCsvFigures(const QString& dir, const QString& catalogue, const QString& plainCopy,
                      const QStringList& columns, const QString& tag, TFigures& f) {
    QStringList quoted;
    for (const QString& c : columns) quoted << "\"" + c + "\"";
    const QString sql =
        "SELECT " + quoted.join(", ") + " FROM MAIN_TABLE WHERE PHANTOM = 0 ORDER BY N";
    const QString ours = dir + "/export-ours.csv", theirs = dir + "/export-sqlite3.csv";
    std::vector<double> runs, raw, ratios;
    for (int i = 0; i < 3; ++i) {
        const double a = runProcess(
            PELLMORA_CLI, {"export", "--format", "csv", "--catalogue", catalogue, "--output", ours},
            "/dev/null");
        const double b = runProcess("sqlite3", {"-csv", "-header", plainCopy, sql}, theirs);
        runs.push_back(a);
        raw.push_back(b);
        ratios.push_back(a / b);
    }
    const bool anyMissing =
        std::any_of(ratios.begin(), ratios.end(), [](double r) { return std::isnan(r); });
    f.Note("export_csv_" + tag + "_s", anyMissing ? bench::kMissing : bench::Median(runs), "s",
           bench::Median(raw));
    f.Note("export_csv_sqlite3_" + tag + "_s", bench::Median(raw), "s");
    f.Add("export_csv_" + tag + "_ratio", anyMissing ? bench::kMissing : bench::Median(ratios),
          "ratio", 1.2);
    QFile::remove(ours);
    QFile::remove(theirs);
}

// The bench's records with media texts of about 5 KB: each record's text and the report
// of a second clip of the same file, as a file with two titles gives. Made once, in the
// layout of a catalogue whose texts were never packed with a dictionary.
void makeFiveKbCatalogue(int records, const QString& to) {
    const QString tmp = freshCopy(PELLMORA_TEMPLATE, to + ".tmp");
    bench::GenerateCatalogue(tmp, records);
    TDbConnection c;
    c.SetConnectionString("Data Source=" + tmp);
    c.Open();
    std::vector<std::pair<qint64, QString>> rows;
    {
        TDbCursor all(c, "SELECT N, FILESIZE, HDD_FULLNAME FROM MAIN_TABLE");
        while (all.Next()) rows.emplace_back(all.Int(0), all.Text(2) + "|" + all.Text(1));
    }
    c.Execute("BEGIN");
    for (const auto& [n, key] : rows) {
        const QString second = bench::RealisticInfoText(
            static_cast<quint32>(n * 2654435761u), key.section('|', 1).toLongLong() / 2,
            600 + static_cast<int>(n % 5000), key.section('|', 0, 0));
        c.Execute("UPDATE MAIN_TABLE SET INFO = INFO || ? WHERE N = ?", {"\r\n" + second, n});
    }
    c.Execute("COMMIT");
    c.Close();
    QFile::rename(tmp, to);
}

// Opens a catalogue as the program does, once, so that the storage work a first
// opening does (packing the texts with a dictionary) is done before anything is
// timed. The seconds it took, or a negative value when there was nothing to do.
double firstOpening(const QString& dir, const QString& catalogue) {
    {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + catalogue);
        c.Open();
        const int layoutMark = c.ScalarValue("PRAGMA user_version").toInt();
        c.Close();
        if (layoutMark >= layout::kDictionaryRows) return -1;
    }
    prepareHome(dir);
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, catalogueDialogs);
    ctx.config.ConnStr = BuildJetConnectionString(catalogue);
    QElapsedTimer t;
    t.start();
    ctx.lifecycle.OpenCatalogue(0);
    const double s = t.nsecsElapsed() / 1e9;
    ctx.dm.MainADOConnection.Close();
    return s;
}

// The records of a catalogue in one wide MAIN_TABLE, as builds before narrow rows stored them.
void makeWideCopy(const QString& from, const QString& to) {
    const QString tmp = to + ".tmp";
    QFile::remove(tmp);
    QByteArray sql;
    for (const char* name : {"catalogue.sql", "catalogue_rows.sql"}) {
        QFile in(QString(PELLMORA_SCHEMA_DIR "/") + name);
        if (in.open(QIODevice::ReadOnly)) sql += in.readAll() + "\n";
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(tmp).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) return;
    TDbConnection c;
    c.SetConnectionString("Data Source=" + tmp);
    c.Open();
    c.Execute("ATTACH DATABASE ? AS src KEY ''", {from});
    c.Execute("BEGIN");
    c.Execute("INSERT INTO MAIN_TABLE SELECT * FROM src.MAIN_TABLE");
    c.Execute("COMMIT");
    c.Execute("DETACH DATABASE src");
    c.Close();
    QFile::rename(tmp, to);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool help = false;
    if (!parse(argc, argv, o, help)) return 2;
    if (help) {
        std::printf("%s", kUsage);
        return 0;
    }
    ensureUtf8CType();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QElapsedTimer sinceApp;
    sinceApp.start();
    if (!o.childHome.isEmpty())
        return RunWindowChild(sinceApp, o.childHome, o.childCatalogue, o.childLean, o.childOpen);

    const QString dir = QDir::currentPath() + "/bench-data";
    const QString tag = bench::SizeTag(o.records);
    const bool huge = o.records >= 1000000;
    // PELLMORA_BENCH_ONLY=maintenance runs the recheck and file-operation timings alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "maintenance") {
        prepareHome(dir);
        RunRecheckBench(dir, o.records);
        RunFileOpsBench(dir, o.copyMb);
        return 0;
    }
    // PELLMORA_BENCH_ONLY=quit times the real program's quit alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "quit") {
        QDir().mkpath(dir);
        TFigures quit;
        RunQuitBench(dir, quit);
        return 0;
    }
    // PELLMORA_BENCH_ONLY=ftp times FTP transfers against a local server alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "ftp") {
        QDir().mkpath(dir);
        TFigures ftp;
        RunFtpBench(dir, ftp);
        QFile out(o.json);
        if (o.json.isEmpty()) return 0;
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(QJsonDocument(ftp.Json()).toJson());
        return 0;
    }
    // PELLMORA_BENCH_ONLY=import: the import of real clips against mediainfo and cksum.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "import") {
        QDir().mkpath(dir);
        TFigures import;
        RunImportBench(dir, import);
        QFile out(o.json);
        if (o.json.isEmpty()) return 0;
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(QJsonDocument(import.Json()).toJson());
        return 0;
    }
    TFigures f;
    f.Note("records", o.records, "rows");

    // The catalogue is generated once per size and generator version, then reused.
    QDir().mkpath(dir);
    const QString master = dir + QString("/catalogue-g4-%1.pmc").arg(o.records);
    if (!QFile::exists(master)) {
        std::printf("generating %d records...\n", o.records);
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        const QString tmp = freshCopy(PELLMORA_TEMPLATE, master + ".tmp");
        bench::GenerateCatalogue(tmp, o.records);
        QFile::rename(tmp, master);
        std::printf("generated in %.1f s\n", t.elapsed() / 1000.0);
    }
    // The first opening packs the texts with a dictionary trained on them: done here, for
    // every part, before anything is timed.
    const qint64 unpackedSize = QFileInfo(master).size();
    const double packed = firstOpening(dir, master);
    const auto writeJson = [&] {
        if (o.json.isEmpty()) return true;
        QFile out(o.json);
        if (!out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "pellmora_bench: cannot write %s\n", qPrintable(o.json));
            return false;
        }
        out.write(QJsonDocument(f.Json()).toJson());
        return true;
    };
    // PELLMORA_BENCH_ONLY=server: the server catalogue against the file one, alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "server") {
        const QString home = dir + "/window";
        prepareHome(home);
        const QString all = allCategoriesText(master);
        RunServerBench(
            dir, master, o.records, PELLMORA_CLIP,
            [&](const QString& catalogue, bool lean, bool open) {
                return windowChild(home, catalogue, lean, {}, open ? all : QString());
            },
            f);
        return writeJson() ? 0 : 1;
    }
    // PELLMORA_BENCH_ONLY=scan: the command-line folder scan against find, alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "scan") {
        RunScanFigures(dir, master, o.records, f);
        return writeJson() ? 0 : 1;
    }
    // PELLMORA_BENCH_ONLY=reports times the list export and a statistics page alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "reports") {
        prepareHome(dir);
        RunReportsBench(dir, master, o.records, f);
        return writeJson() ? 0 : 1;
    }
    // PELLMORA_BENCH_ONLY=tools times a playlist of every record, filled and saved.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "tools") {
        prepareHome(dir);
        RunToolsBench(dir, master, o.records, f);
        return writeJson() ? 0 : 1;
    }
    if (packed >= 0) f.Note("first_opening_packs_" + tag + "_s", packed, "s");
    const qint64 fileSize = QFileInfo(master).size() + QFileInfo(master + "-journal").size();
    f.Add("file_size_" + tag + "_bytes", fileSize, "bytes", 250e6 * o.records / 100000,
          packed >= 0 ? double(unpackedSize) : -1);
    if (!huge) {
        // The same records with media texts of about 5 KB, packed at their first opening:
        // the reference is the file before it, when that opening happens in this run.
        const QString fiveKb = dir + QString("/catalogue-g4-%1-5kb.pmc").arg(o.records);
        if (!QFile::exists(fiveKb)) makeFiveKbCatalogue(o.records, fiveKb);
        const qint64 before = QFileInfo(fiveKb).size();
        const double fiveKbPacked = firstOpening(dir, fiveKb);
        f.Add("file_size_" + tag + "_5kb_bytes", double(QFileInfo(fiveKb).size()), "bytes",
              110e6 * o.records / 100000, fiveKbPacked >= 0 ? double(before) : -1);
        TDbConnection c;
        c.SetConnectionString("Data Source=" + fiveKb);
        c.Open();
        f.Note("media_text_" + tag + "_5kb_mean_chars",
               c.ScalarValue("SELECT avg(length(INFO)) FROM MAIN_TABLE").toDouble(), "chars");
        c.Close();
    }

    const double raw = rawScan(master);
    f.Note("raw_scan_" + tag + "_s", raw, "s");
    const double byKey = rowReadByKey(master);
    f.Note("row_read_by_key_" + tag + "_s", byKey, "s");
    // PELLMORA_BENCH_ONLY=catalogue: the storage figures (size, clearing, import, export),
    // the search and the encrypted opening.
    const bool storageOnly = qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "catalogue";

    // Real clips for the window children to import, and reading them without a catalogue.
    bool distinctClips = false;
    const QStringList clips =
        bench::MakeClips(dir + "/import-clips", PELLMORA_CLIP, 100, distinctClips);
    clipsDir = dir + "/import-clips";
    const double clipRead = readClips(clips);

    const QString home = dir + "/window";
    prepareHome(home);
    const bool windows = !storageOnly || !huge;
    const auto w = windows ? windowMedians(home, master, huge) : QMap<QString, double>();
    if (windows && w.value("rows") != o.records)
        std::printf("warning: the list showed %.0f of %d rows\n", w.value("rows"), o.records);
    if (!storageOnly) {
        if (!huge) {
            // The opening swings with the machine's load: more children, and the processor
            // time beside it.
            const auto opened = windowMedians(home, master, true, {}, allCategoriesText(master), 5);
            if (opened.value("rows") != o.records)
                std::printf("warning: the opened window showed %.0f of %d rows\n",
                            opened.value("rows"), o.records);
            f.Add("open_" + tag + "_s", ValueOf(opened, "open_s"), "s", 0.25, raw);
            f.Note("open_" + tag + "_cpu_s", ValueOf(opened, "open_s_cpu"), "s");
            // From the start of the process on: libraries, application object and all.
            f.Note("open_process_" + tag + "_s", ValueOf(opened, "open_process_s"), "s", raw);
        }
        // A million records have goals of their own, not the 100,000 ones.
        const double first = ValueOf(w, "refresh_first_s");
        const double repeat = ValueOf(w, "refresh_repeat_s");
        f.Add("refresh_" + tag + "_first_s", first, "s", huge ? 1.3 : 0.15, raw);
        f.Note("refresh_" + tag + "_first_cpu_s", ValueOf(w, "refresh_first_s_cpu"), "s");
        f.Add("refresh_" + tag + "_repeat_s", repeat, "s", huge ? 0.9 : 0.10, raw);
        f.Note("refresh_" + tag + "_repeat_cpu_s", ValueOf(w, "refresh_repeat_s_cpu"), "s");
        if (huge) {
            f.Add("refresh_" + tag + "_first_ratio", first / raw, "ratio", 1.3);
            f.Add("refresh_" + tag + "_repeat_ratio", repeat / raw, "ratio", 1.1);
        } else {
            f.Note("refresh_" + tag + "_first_ratio", first / raw, "ratio");
            f.Note("refresh_" + tag + "_repeat_ratio", repeat / raw, "ratio");
        }
        f.Note("refresh_" + tag + "_command_s", ValueOf(w, "refresh_again_s"), "s", raw);
        // Search as the user types: each key to the list's next paint, the rows read
        // ahead when the search box got the focus.
        f.Add("search_" + tag + "_keystroke_s", ValueOf(w, "search_keystroke_s"), "s", 0.05);
        f.Note("search_" + tag + "_keystroke_max_s", ValueOf(w, "search_keystroke_max_s"), "s");
        f.Note("search_" + tag + "_index_s", ValueOf(w, "search_index_s"), "s", raw);
        f.Note("search_" + tag + "_keystroke_rows", ValueOf(w, "search_keystroke_rows"), "rows");
        const double edit = ValueOf(w, "list_after_one_edit_s");
        f.Add("list_after_one_edit_" + tag + "_s", edit, "s", 0.05, byKey);
        f.Note("list_after_one_edit_" + tag + "_cpu_s", ValueOf(w, "list_after_one_edit_s_cpu"),
               "s");
        if (huge)
            f.Add("list_after_one_edit_" + tag + "_ratio", edit / byKey, "ratio", 10);
        else
            f.Note("list_after_one_edit_" + tag + "_ratio", edit / byKey, "ratio");
        f.Add("list_after_import_100_" + tag + "_s", ValueOf(w, "list_after_import_100_s"), "s",
              0.2);
        f.Note("list_after_import_100_clips_" + tag + "_s",
               ValueOf(w, "list_after_import_100_clips_s"), "s", clipRead);
        f.Note("read_100_clips_s", clipRead, "s");
        f.Add("list_external_change_" + tag + "_s", ValueOf(w, "list_external_change_s"), "s", 1.5);
        f.Note("list_external_change_" + tag + "_cpu_s", ValueOf(w, "list_external_change_s_cpu"),
               "s");
        f.Add("idle_check_cpu_pct", ValueOf(w, "idle_check_cpu_pct"), "%", 1.0);
        f.Add("peak_rss_" + tag + "_bytes", ValueOf(w, "peak_rss_bytes"), "bytes",
              huge ? 800e6 : 1e9);
        RunQuitBench(dir, f);
    }
    if (huge) return writeJson() ? 0 : 1;  // a large catalogue is for the list figures only
    f.Add("search_" + tag + "_10pct_s", ValueOf(w, "search_s"), "s", 0.05, raw);
    f.Note("search_" + tag + "_10pct_cpu_s", ValueOf(w, "search_s_cpu"), "s");
    f.Note("search_rows", ValueOf(w, "search_rows"), "rows");
    if (!storageOnly) {
        f.Add("resort_" + tag + "_s", ValueOf(w, "resort_s"), "s", 0.05);
        f.Add("resort_size_" + tag + "_s", ValueOf(w, "resort_size_s"), "s", 0.12);
        f.Note("resort_size_" + tag + "_cpu_s", ValueOf(w, "resort_size_s_cpu"), "s");
        f.Add("drag_" + tag + "_s", ValueOf(w, "drag_s"), "s", 0.05);
    }

    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    const AppPaths paths = AppPaths::portable(dir, "bench");
    prepareHome(dir);

    // The same catalogue with a password, refreshed and opened in fresh children too.
    const QString encrypted = dir + QString("/catalogue-g4-%1-pw.pmc").arg(o.records);
    const QString password = "bench-password";
    if (!QFile::exists(encrypted)) {
        const QString tmp = freshCopy(master, encrypted + ".tmp");
        TAppContext ctx(paths, prompter, editor, catalogueDialogs);
        ctx.config.ConnStr = BuildJetConnectionString(tmp);
        ctx.lifecycle.OpenCatalogue(0);
        const int r = ctx.lifecycle.SetCataloguePassword(password);
        ctx.dm.MainADOConnection.Close();
        if (r == TCatalogueLifecycle::SetPasswordDone) QFile::rename(tmp, encrypted);
    }
    if (!QFile::exists(encrypted)) {
        f.Add("open_" + tag + "_encrypted_extra_s", bench::kMissing, "s", 0.05);
    } else {
        // Plain and passworded children in turns, each pair giving one figure: a machine
        // whose load drifts between two series of children would decide it.
        if (!storageOnly) {
            std::vector<double> ratios, repeats;
            for (int i = 0; i < 3; ++i) {
                const double plain =
                    ValueOf(windowChild(home, master, true, {}, {}), "refresh_repeat_s");
                const double withPassword =
                    ValueOf(windowChild(home, encrypted, true, password, {}), "refresh_repeat_s");
                repeats.push_back(withPassword);
                ratios.push_back(withPassword / plain);
            }
            f.Note("refresh_" + tag + "_encrypted_repeat_s", bench::Median(repeats), "s");
            f.Add("encrypted_vs_plain_refresh_ratio", bench::Median(ratios), "ratio", 1.3);
        }
        // Opening on every category, the password given, against the plain opening.
        const QString all = allCategoriesText(master);
        std::vector<double> plains, withPasswords, extras;
        for (int i = 0; i < 5; ++i) {
            const auto plain = windowChild(home, master, true, {}, all);
            const auto opened = windowChild(home, encrypted, true, password, all);
            if (opened.value("rows") != o.records)
                std::printf("warning: the opened encrypted window showed %.0f of %d rows\n",
                            opened.value("rows"), o.records);
            plains.push_back(ValueOf(plain, "open_s"));
            withPasswords.push_back(ValueOf(opened, "open_s"));
            extras.push_back(withPasswords.back() - plains.back());
        }
        const auto median = [](const std::vector<double>& v) {
            return std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); })
                       ? bench::kMissing
                       : bench::Median(v);
        };
        f.Note("open_" + tag + "_encrypted_s", median(withPasswords), "s", median(plains));
        f.Add("open_" + tag + "_encrypted_extra_s", median(extras), "s", 0.05);
    }
    // PELLMORA_BENCH_ONLY=list stops after the list figures.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "list") return writeJson() ? 0 : 1;

    QStringList exportColumns;
    {
        // Every row marked, as after a catalogue import.
        const QString scratch = freshCopy(master, dir + "/clear-scratch.pmc");
        TAppContext ctx(paths, prompter, editor, catalogueDialogs);
        ctx.config.ConnStr = BuildJetConnectionString(scratch);
        ctx.lifecycle.OpenCatalogue(0);
        TDbConnection& c = ctx.dm.MainADOConnection;
        // The table that holds the rows, written directly as the program does.
        const QString rows = ctx.dm.MainRowsTable();
        exportColumns = ExportedRecordColumns(ctx.dm);
        std::vector<double> runs, rawRuns, unlogged;
        const auto timeClear = [&] {
            c.Execute("UPDATE " + rows + " SET LAST_IMPORTED = 1");
            QElapsedTimer t;
            t.start();
            if (!ctx.dm.ClearLastImported()) qFatal("clearing the import marks failed");
            return t.nsecsElapsed() / 1e9;
        };
        for (int i = 0; i < 3; ++i) runs.push_back(timeClear());
        // Without the log's triggers: the same command, and the engine's own update
        // (written here as the command writes it) as the reference.
        changelog::DropTriggers(c);  // the same work without the log
        for (int i = 0; i < 3; ++i) {
            unlogged.push_back(timeClear());
            c.Execute("UPDATE " + rows + " SET LAST_IMPORTED = 1");
            QElapsedTimer t;
            t.start();
            c.Execute("UPDATE " + rows +
                          " SET LAST_IMPORTED = 0, LU_DATE = ? "
                          "WHERE LAST_IMPORTED > 0 OR LAST_IMPORTED < 0",
                      {QString("2026-01-01 00:00:00")});
            rawRuns.push_back(t.nsecsElapsed() / 1e9);
        }
        f.Add("clear_last_imported_all_" + tag + "_s", bench::Median(runs), "s", 0.5,
              bench::Median(rawRuns));
        f.Note("clear_last_imported_all_unlogged_" + tag + "_s", bench::Median(unlogged), "s");
        f.Note("clear_last_imported_all_log_ratio", bench::Median(runs) / bench::Median(unlogged),
               "ratio");
        changelog::Ensure(c);
        RunTagsBench(ctx.dm, o.records);
        c.Close();
        QFile::remove(scratch);
    }

    // Seconds of one catalogue import of source into an empty catalogue.
    const auto timeImport = [&](const QString& source, int* imported, bool logged = true) {
        const QString empty = freshCopy(PELLMORA_TEMPLATE, dir + "/import-target.pmc");
        TAppContext ctx(paths, prompter, editor, catalogueDialogs);
        ctx.config.ConnStr = BuildJetConnectionString(empty);
        ctx.lifecycle.OpenCatalogue(0);
        if (!logged) changelog::DropTriggers(ctx.dm.MainADOConnection);
        TCatalogueImporter importer(ctx.dm, prompter);
        importer.SourcePath = source;
        QElapsedTimer t;
        t.start();
        importer.Start();
        const double seconds = t.nsecsElapsed() / 1e9;
        if (imported) *imported = importer.RecordsImported();
        ctx.dm.MainADOConnection.Close();
        QFile::remove(empty);
        return seconds;
    };

    {
        // The catalogue import into an empty catalogue, and the engine copying the same rows.
        std::vector<double> runs, rawRuns;
        int imported = 0;
        for (int i = 0; i < 3; ++i) {
            runs.push_back(timeImport(master, &imported));
            const QString empty = freshCopy(PELLMORA_TEMPLATE, dir + "/import-target.pmc");
            TDbConnection c;
            c.SetConnectionString("Data Source=" + empty);
            c.Open();
            QElapsedTimer t;
            t.start();
            c.Execute("ATTACH DATABASE ? AS src KEY ''", {master});
            c.Execute("BEGIN");
            // The same rows as they are stored, texts packed.
            c.Execute("INSERT INTO MAIN_TABLE_ROWS SELECT * FROM src.MAIN_TABLE_ROWS");
            c.Execute("INSERT INTO MAIN_TABLE_TEXT SELECT * FROM src.MAIN_TABLE_TEXT");
            c.Execute("COMMIT");
            rawRuns.push_back(t.nsecsElapsed() / 1e9);
            c.Execute("DETACH DATABASE src");
            c.Close();
            QFile::remove(empty);
        }
        if (imported != o.records)
            std::printf("warning: the import took %d of %d records\n", imported, o.records);
        f.Add("catalogue_import_" + tag + "_s", bench::Median(runs), "s", 4.0 * o.records / 100000,
              bench::Median(rawRuns));
        f.Note("catalogue_import_raw_s", bench::Median(rawRuns), "s");
        std::vector<double> unlogged;
        for (int i = 0; i < 3; ++i) unlogged.push_back(timeImport(master, nullptr, false));
        f.Note("catalogue_import_unlogged_" + tag + "_s", bench::Median(unlogged), "s");
        f.Note("catalogue_import_log_ratio", bench::Median(runs) / bench::Median(unlogged),
               "ratio");
    }

    {
        // A catalogue of the same records in the wide layout of earlier builds, converted
        // when it is opened (the conversion, compaction included).
        const QString wide = dir + QString("/catalogue-g4-%1-wide.pmc").arg(o.records);
        if (!QFile::exists(wide)) makeWideCopy(master, wide);
        std::vector<double> runs;
        qint64 converted = 0;
        for (int i = 0; i < 3; ++i) {
            const QString scratch = freshCopy(wide, dir + "/convert-scratch.pmc");
            TAppContext ctx(paths, prompter, editor, catalogueDialogs);
            ctx.config.ConnStr = BuildJetConnectionString(scratch);
            QElapsedTimer t;
            t.start();
            ctx.lifecycle.OpenCatalogue(0);
            runs.push_back(t.nsecsElapsed() / 1e9);
            ctx.dm.MainADOConnection.Close();
            converted = QFileInfo(scratch).size();
            QFile::remove(scratch);
        }
        f.Note("convert_wide_" + tag + "_s", bench::Median(runs), "s");
        f.Note("converted_size_" + tag + "_bytes", converted, "bytes");
        // The import of the wide copy packs every long text on its way in.
        runs.clear();
        for (int i = 0; i < 3; ++i) runs.push_back(timeImport(wide, nullptr));
        f.Note("catalogue_import_wide_" + tag + "_s", bench::Median(runs), "s");
    }

    {
        // A plain copy made now, its texts stored unpacked in the row, for the export's
        // reference.
        const QString plain = dir + "/export-plain.pmc";
        QFile::remove(plain);
        makeWideCopy(master, plain);
        exportCsvFigures(dir, master, plain, exportColumns, tag, f);
        QFile::remove(plain);
    }

    if (!storageOnly) RunIngestBench(dir, f);
    if (!storageOnly) RunScanFigures(dir, master, o.records, f);
    if (!storageOnly) RunToolsBench(dir, master, o.records, f);
    if (!storageOnly) RunFtpBench(dir, f);

    if (!writeJson()) return 1;
    if (storageOnly) return 0;
    // These print their own figures.
    RunFolderScanBench(dir, master, o.records, PELLMORA_CLIP);
    RunRecordsBench(dir, master, o.records);
    RunRecheckBench(dir, o.records);
    RunFileOpsBench(dir, o.copyMb);
    return 0;
}
