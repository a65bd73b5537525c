// A record's tag lines (the TAGS text): any stored text splits into lines that are
// written back the same, and attaching or removing a tag changes exactly one line.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "browser/TagStore.h"
#include "catalogue/DataUnit.h"
#include "support/ScriptedPrompter.h"
#include "support/ScriptedRecordEditor.h"

using namespace pellmora;

namespace {

struct Catalogue {
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    std::unique_ptr<TMainDataModule> dm;
    QStringList numbers;
    Catalogue() {
        const QString path = dir.filePath("Films.pmc");
        QFile::copy(PELLMORA_TEMPLATE, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm = std::make_unique<TMainDataModule>(prompter, editor);
        TDbConnection& c = dm->MainADOConnection;
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        // Every input commits a few times: without waiting for the disk, many more run.
        c.Execute("PRAGMA synchronous = OFF");
        for (const char* name : {"Alien", "Zardoz"}) {
            c.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES (?)", {QString(name)});
            numbers << c.ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
        }
    }
    QStringList tags(const QString& number) {
        QStringList lines;
        if (!ReadRecordTags(*dm, number, lines)) abort();
        return lines;
    }
};

qsizetype find(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList attached(QStringList lines, const QString& name) {
    if (find(lines, name) < 0) lines << name;
    return lines;
}

QStringList removed(QStringList lines, const QString& name) {
    const qsizetype at = find(lines, name);
    if (at >= 0) lines.removeAt(at);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
    static Catalogue catalogue;
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // First line: a tag name (a name never holds a line break); the rest: stored tags.
    const qsizetype cut = input.indexOf('\n');
    QString name = cut < 0 ? input : input.left(cut);
    name.remove('\r');
    const QString stored = cut < 0 ? QString() : input.mid(cut + 1);

    const QStringList lines = TagLinesOf(stored);
    for (const QString& l : lines)
        if (l.contains('\r') || l.contains('\n')) abort();
    if (TagLinesOf(TagTextOf(lines)) != lines) abort();

    TDbConnection& c = catalogue.dm->MainADOConnection;
    for (const QString& n : catalogue.numbers)
        c.Execute("UPDATE MAIN_TABLE SET TAGS = ? WHERE N = ?", {stored, n.toLongLong()});
    const QString one = catalogue.numbers.first();
    const QStringList before = catalogue.tags(one);
    if (before != lines) abort();
    AttachTag(*catalogue.dm, one, name);
    const QStringList after = catalogue.tags(one);
    if (after != attached(before, name)) abort();
    RemoveTag(*catalogue.dm, one, name);
    if (catalogue.tags(one) != removed(after, name)) abort();

    // The same over several records, in one transaction.
    AttachTagToRecords(*catalogue.dm, catalogue.numbers, name);
    for (const QString& n : catalogue.numbers)
        if (find(catalogue.tags(n), name) < 0) abort();
    RemoveTagFromRecords(*catalogue.dm, catalogue.numbers, name);
    return 0;
}
