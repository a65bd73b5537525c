/*
 * Reads the GUI program's command line into one action and at most one catalogue path, and
 * supplies the texts for --help and --version. Options are recognised only until "--"; after it,
 * every argument counts as a file, even one that begins with '-'. Only the first error is kept. A
 * later --help or --version still replaces it.
 */
#include "shell/ProgramArguments.h"

#include "app/AppInfo.h"

namespace pellmora {

ProgramArguments ParseProgramArguments(const QStringList& args) {
    ProgramArguments parsed;
    bool options = true;
    for (const QString& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            parsed.action = ProgramArguments::Help;
            // Returns at once, so nothing after --help is looked at.
            return parsed;
        } else if (options && (a == "--version" || a == "-v")) {
            // Scanning goes on, so a later --help still wins. An error already recorded is
            // replaced: "-x -v" ends as Version.
            parsed.action = ProgramArguments::Version;
        } else if (options && a.startsWith('-') && a != "-") {
            // Only the first problem is recorded, and only while the action is still Run. For
            // example, "-x a.pmc" gives Error "unknown option '-x'" and still records a.pmc as the
            // catalogue.
            if (parsed.action == ProgramArguments::Run) {
                parsed.action = ProgramArguments::Error;
                parsed.error = "unknown option '" + a + "'";
            }
        } else if (!parsed.catalogue.isEmpty()) {
            // For example, "a.pmc b.pmc" keeps a.pmc and turns the action into Error.
            if (parsed.action == ProgramArguments::Run) {
                parsed.action = ProgramArguments::Error;
                parsed.error = "only one catalogue can be opened at a time";
            }
        } else {
            parsed.catalogue = a;
        }
    }
    return parsed;
}

QString ProgramUsageText() {
    return "Usage: pellmora [FILE.pmc]\n"
           "\n"
           "Pellmora keeps a catalogue of your video files.\n"
           "\n"
           "  FILE.pmc       open this catalogue for this run only; the catalogue\n"
           "                 chosen in Pellmora stays the one it opens next time\n"
           "  -h, --help     show this text and end\n"
           "  -v, --version  show the version and end\n"
           "\n"
           "Without a file Pellmora opens the catalogue chosen last, or asks for one.\n";
}

QString ProgramVersionText() { return QString(kAppTitle) + " " + VersionText() + "\n"; }

}  // namespace pellmora
