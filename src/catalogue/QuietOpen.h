#pragma once

#include <QString>
#include <optional>

namespace pellmora {

class Prompter;
class TMainDataModule;

// Opens the catalogue of connStr without any dialog, as a program without windows
// does: a password is asked of the prompter once; a catalogue of another version is
// refused. The reason on failure, fit for a log (a server is named without its
// password).
std::optional<QString> OpenCatalogueQuietly(TMainDataModule& dm, const QString& connStr,
                                            Prompter& prompter);

}  // namespace pellmora
