// The record query with its filters and search over a small catalogue, with
// the filter state and search text taken from the input.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "browser/RecordQuery.h"
#include "catalogue/DataUnit.h"
#include "support/ScriptedPrompter.h"
#include "support/ScriptedRecordEditor.h"

using namespace pellmora;

namespace {

// Built once per process: a copy of the template catalogue in a temporary folder, opened through
// TMainDataModule with the scripted prompter and editor, with five records added.
struct Catalogue {
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    std::unique_ptr<TMainDataModule> dm;
    Catalogue() {
        const QString path = dir.filePath("Films.pmc");
        QFile::copy(PELLMORA_TEMPLATE, path);
        // Owner read and write are set so the copy can be opened for writing, whatever permissions
        // it had after copying.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm = std::make_unique<TMainDataModule>(prompter, editor);
        TDbConnection& c = dm->MainADOConnection;
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        const QStringList names = {"Alien", "alien 2", "Blade Runner", "Zardoz", "M*A*S*H"};
        // The rows vary each filtered column: odd rows get category Films and LAST_IMPORTED 1, row
        // 3 (Zardoz) is the phantom, and creation dates fall in successive months. Names differ in
        // case ("Alien", "alien 2") and ALTNAMES has a second line after CRLF.
        for (int i = 0; i < names.size(); ++i)
            c.Execute(
                "INSERT INTO MAIN_TABLE (NAME, ALTNAMES, KEYWORDS, NOTES, CATEGORY, PHANTOM, "
                "CREATE_DATE, LAST_IMPORTED) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {names[i], names[i] + "\r\nother", "kw", "note", i % 2 ? "Films" : "",
                 i == 3 ? 1 : 0, QString("2024-0%1-10 10:00:00").arg(i + 1), i % 2});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // The application and the catalogue are function statics, so they are created on the first
    // input and reused by every later one; argc and argv are statics because the application keeps
    // referring to them.
    static QCoreApplication app(argc, argv);
    static Catalogue catalogue;
    // The first four bytes set the filter bits, the search bits and the dates, so shorter inputs
    // are skipped.
    if (size < 4) return 0;
    const uint8_t flags = data[0];
    const uint8_t more = data[1];
    TFilterState state;
    state.ShowMatch = flags & 1;
    state.ShowNot = flags & 2;
    state.OnlyLastImported = flags & 4;
    state.OnlyPHANTOM = flags & 8;
    state.AlsoPHANTOM = flags & 16;
    state.IsStDate = flags & 32;
    state.IsEndDate = flags & 64;
    // The start date falls on the first of a month in 2000 to 2039, and the end date is 0 to 255
    // days later. For example, data[2] = 5 and data[3] = 14 give March 2005 and an end 5 days
    // after the start.
    state.StDate = QDate(2000 + data[2] % 40, 1 + data[3] % 12, 1);
    state.EndDate = state.StDate.addDays(data[2]);
    TSearchInfo search;
    search.IsActive = more & 1;
    search.CaseSensitive = more & 2;
    search.CheckNames = more & 4;
    search.CheckAltNames = more & 8;
    search.CheckKeywords = more & 16;
    search.CheckNotes = more & 32;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 4),
                                           static_cast<qsizetype>(size - 4));
    const QStringList parts = text.split('\n');
    search.Text = parts.value(0);
    state.CatList = parts.mid(1, 4);
    RunRecordQuery(*catalogue.dm, state, search, parts.mid(5, 3), more & 64);
    return 0;
}
