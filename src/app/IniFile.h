#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pellmora {

// A small INI reader/writer. It keeps the order of sections, keys and any line
// it does not understand, reads section and key names case-insensitively (the
// first of duplicate keys wins), and saves through a temporary file renamed
// over the old one.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    // False when the file is missing or unreadable (the contents are then empty).
    bool load(const QString& path);
    // Writes to the path given to load(), or to path.
    [[nodiscard]] bool save(const QString& path = QString()) const;

    QString path() const { return path_; }

    bool hasKey(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& def = QString()) const;
    // Refuses (false, logged) a section, key or value with a line break in it.
    bool setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    QStringList keys(const QString& section) const;

    QString toText() const;
    void parse(const QString& text);

    // A file is writable when it (or, for a new file, its folder) carries a write
    // permission for its owner and for us; a read-only mark is honoured even for root.
    static bool isWritable(const QString& path);

private:
    struct Line {
        QString key;  // empty for comments and lines without "="
        QString value;
        QString raw;  // original text for lines we keep as they are
    };
    struct Section {
        QString name;  // empty for lines before the first section
        QString raw;   // header line as read
        std::vector<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);

    QString path_;
    std::vector<Section> sections_;
};

// Booleans are written as 1 and 0 and read as integers, true when not zero; a value
// that is not a number reads as the default, as does a missing key.
bool IniReadBool(const IniFile& ini, const QString& section, const QString& key, bool def);
int IniReadInt(const IniFile& ini, const QString& section, const QString& key, int def);
void IniWriteBool(IniFile& ini, const QString& section, const QString& key, bool value);
void IniWriteInt(IniFile& ini, const QString& section, const QString& key, int value);

}  // namespace pellmora
