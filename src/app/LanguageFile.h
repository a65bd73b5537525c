#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace pellmora {

// The texts of one language file: name=value lines that replace the main window's
// built-in English. Names are six-digit identifiers or "language", "author",
// "comments"; they are matched without regard to case, the first entry of a name
// counts.
class TLanguage {
public:
    // Reads the whole file; the entries replace those in memory. False (and nothing
    // kept) when it cannot be read.
    [[nodiscard]] bool LoadLanguageFile(const QString& path);
    bool IsLoaded() const { return loaded_; }

    // The value of an identifier, or the empty text when there is none.
    QString LanguageText(int id) const;
    // The value of any name ("language", "author", "comments", ...).
    QString Value(const QString& name) const;
    // A composed text: the file's value, or the built-in one when it is empty.
    QString TextOr(int id, const QString& builtIn) const;

    // The entries of a file's text, already decoded.
    void Parse(const QString& text);

private:
    QHash<QString, QString> entries_;
    bool loaded_ = false;
};

// Language files are UTF-8; older ones written on Windows are Windows-1252, which
// is what a file that is not valid UTF-8 is taken for.
QString DecodeLanguageText(const QByteArray& bytes);

// A composed text's format applied to one integer, printf-style: "%%" is a percent sign,
// and exactly one conversion d, i, u, x or X with flags, width and precision takes the
// number. Empty when the format cannot take exactly one integer.
std::optional<QString> FormatWithInteger(const QString& format, qint64 value);

// The full path of a LangFile value: an absolute path is used as it is, any other value
// (also one with folders in it) is looked for in the user's language folder, then in the
// shared one.
QString ResolveLanguagePath(const QString& langFile, const QString& languagesFolder,
                            const QString& sharedLanguagesFolder = QString());

// Language file information as the preferences dialog shows it.
struct TLanguageInfo {
    QString file, language, author, comments;
};
// "<internal>"/"English"/... for no file, "Error!" for one that cannot be read,
// "not specified" for a missing value; "\n" in comments becomes a line break.
TLanguageInfo DescribeLanguageFile(const QString& resolvedPath);

}  // namespace pellmora
