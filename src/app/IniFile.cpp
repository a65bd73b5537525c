/*
 * Keeps an INI file as an ordered list of sections whose lines remember their original text, so
 * load, parse and toText carry through untouched everything not changed. Section 0 holds the lines
 * before the first header and is never matched by name; lookups take the first section and the
 * first key of a name, ignoring case. setValue and removeKey edit lines in place, and a changed
 * line drops its raw text and is rebuilt as key=value. save writes toText through a temporary
 * sibling of the target.
 */
#include "app/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Requires both the owner's write bit and a successful access(W_OK) check; access() alone can
// succeed for privileged users, so the owner bit is checked as well.
bool permitsWrite(const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) != 0 && ::access(name.constData(), W_OK) == 0;
}

}  // namespace

bool IniFile::isWritable(const QString& path) {
    const QFileInfo fi(path);
    // An existing file also needs a writable folder, because save replaces the file through a
    // temporary created there.
    if (fi.exists()) return !fi.isDir() && permitsWrite(path) && permitsWrite(fi.absolutePath());
    return permitsWrite(fi.absolutePath());
}

bool IniFile::load(const QString& path) {
    path_ = path;
    sections_.clear();
    QFile f(path);
    // On failure the contents stay empty, but path_ is kept, so a later save() without a path
    // still targets this file.
    if (!f.open(QIODevice::ReadOnly)) return false;
    parse(QString::fromUtf8(f.readAll()));
    return true;
}

void IniFile::parse(const QString& text) {
    sections_.clear();
    sections_.push_back(Section{});
    QString t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    QStringList lines = t.split('\n');
    // Without this, a final line break would add an empty last line, and each load/save round trip
    // would grow the file by one newline.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& raw : lines) {
        const QString s = raw.trimmed();
        // Any trimmed line that starts with "[" and contains "]" is a header; text after the first
        // "]" is kept only in raw, e.g. "[ Main ] ;x" is named "Main".
        if (s.startsWith('[') && s.contains(']')) {
            Section sec;
            sec.name = s.mid(1, s.indexOf(']') - 1).trimmed();
            sec.raw = raw;
            sections_.push_back(sec);
            continue;
        }
        Line line;
        line.raw = raw;
        const int eq = s.indexOf('=');
        // The check eq > 0 skips lines that start with "="; ";" comments keep an empty key even
        // when they contain "=".
        if (eq > 0 && !s.startsWith(';')) {
            line.key = s.left(eq).trimmed();
            line.value = s.mid(eq + 1).trimmed();
        }
        sections_.back().lines.push_back(line);
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    // The search starts at 1, so the nameless leading section cannot be found and keys before the
    // first header are never read or written.
    for (size_t i = 1; i < sections_.size(); ++i)
        if (sameName(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    // The non-const overload reuses the const search and casts const away, which is valid because
    // *this is not const here.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    if (const Section* sec = findSection(section))
        for (const Line& l : sec->lines)
            if (!l.key.isEmpty() && sameName(l.key, key)) return true;
    return false;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
    if (const Section* sec = findSection(section))
        for (const Line& l : sec->lines)
            if (!l.key.isEmpty() && sameName(l.key, key)) return l.value;
    return def;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // A line break would end the line and let the rest become another key or section.
    for (const QString* text : {&section, &key, &value}) {
        if (text->contains('\n') || text->contains('\r')) {
            qCWarning(lcApp) << "Not saved: the value of" << section << "/" << key
                             << "contains a line break";
            return false;
        }
    }
    // A failed load leaves no sections; the leading one is added so that named sections still
    // start at index 1.
    if (sections_.empty()) sections_.push_back(Section{});
    Section* sec = findSection(section);
    if (!sec) {
        Section s;
        s.name = section;
        s.raw = "[" + section + "]";
        // push_back may move the sections, but sec is taken after it and stays valid.
        sections_.push_back(s);
        sec = &sections_.back();
    }
    for (Line& l : sec->lines) {
        if (!l.key.isEmpty() && sameName(l.key, key)) {
            l.value = value;
            // Clearing raw makes toText write key=value, dropping any spacing or trailing text
            // that line had.
            l.raw.clear();
            return true;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    size_t at = sec->lines.size();
    // E.g. with lines a=1, blank, blank, at stops at 1, so the new key lands right after a=1 and
    // the blanks stay before the next header.
    while (at > 0 && sec->lines[at - 1].key.isEmpty() && sec->lines[at - 1].raw.trimmed().isEmpty())
        --at;
    sec->lines.insert(sec->lines.begin() + static_cast<long>(at), Line{key, value, QString()});
    return true;
}

void IniFile::removeKey(const QString& section, const QString& key) {
    if (Section* sec = findSection(section)) {
        auto& v = sec->lines;
        // Unlike value, which stops at the first match, this removes every duplicate of the key.
        v.erase(
            std::remove_if(v.begin(), v.end(),
                           [&](const Line& l) { return !l.key.isEmpty() && sameName(l.key, key); }),
            v.end());
    }
}

void IniFile::eraseSection(const QString& section) {
    // Every section of that name is erased, duplicates included; i advances only when nothing was
    // erased at it.
    for (size_t i = 1; i < sections_.size();) {
        if (sameName(sections_[i].name, section))
            sections_.erase(sections_.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* sec = findSection(section))
        for (const Line& l : sec->lines)
            if (!l.key.isEmpty()) out << l.key;
    return out;
}

QString IniFile::toText() const {
    QString out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& sec = sections_[i];
        // A section added by setValue carries its own raw header; an empty raw falls back to one
        // built from the name.
        if (i > 0) out += (sec.raw.isEmpty() ? "[" + sec.name + "]" : sec.raw) + "\n";
        for (const Line& l : sec.lines)
            out += (l.raw.isEmpty() && !l.key.isEmpty() ? l.key + "=" + l.value : l.raw) + "\n";
    }
    return out;
}

bool IniFile::save(const QString& path) const {
    // An empty path falls back to path_; when both are empty, nothing is written.
    QString target = path.isEmpty() ? path_ : path;
    if (target.isEmpty() || !isWritable(target)) return false;
    // A linked file is written where it lives; the link stays.
    if (const QString real = QFileInfo(target).canonicalFilePath(); !real.isEmpty()) target = real;
    // A save killed half-way leaves its temporary; the next save takes it away.
    sweepLeftovers(QFileInfo(target).absolutePath(), QFileInfo(target).fileName());
    TempSibling temp(target);
    if (!temp.ok()) return false;
    const QByteArray bytes = toText().toUtf8();
    // Loops because write may store fewer bytes than asked; an interrupted call is retried, and
    // any other error or zero-byte write returns false.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(temp.fd(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    // The target's permission bits are kept; a negative result uses 0644.
    const int mode = filePermissionBits(target);
    // commit syncs the file and its folder, so the rename survives a power loss.
    return temp.commit(mode >= 0 ? static_cast<unsigned>(mode) : 0644U, false);
}

int IniReadInt(const IniFile& ini, const QString& section, const QString& key, int def) {
    if (!ini.hasKey(section, key)) return def;
    bool ok = false;
    // The value is trimmed before toInt, so " 42 " reads as 42, while "4x" reads as def.
    const int v = ini.value(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool IniReadBool(const IniFile& ini, const QString& section, const QString& key, bool def) {
    // Any non-zero integer reads as true; e.g. "yes" is not a number and gives def.
    return IniReadInt(ini, section, key, def ? 1 : 0) != 0;
}

void IniWriteBool(IniFile& ini, const QString& section, const QString& key, bool value) {
    ini.setValue(section, key, value ? "1" : "0");
}

void IniWriteInt(IniFile& ini, const QString& section, const QString& key, int value) {
    ini.setValue(section, key, QString::number(value));
}

}  // namespace pellmora
