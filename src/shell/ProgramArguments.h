#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

// What the command line of the program asks for.
struct ProgramArguments {
    enum Action { Run, Help, Version, Error };
    Action action = Run;
    QString catalogue;  // a catalogue to open for this run only; empty: the configured one
    QString error;      // for Error: what was wrong
};

// args: the command line without the program's name. --help and --version win
// over anything else on it.
ProgramArguments ParseProgramArguments(const QStringList& args);

// The text of --help and of --version.
QString ProgramUsageText();
QString ProgramVersionText();

}  // namespace pellmora
