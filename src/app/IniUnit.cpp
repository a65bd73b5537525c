/*
 * Loads and saves the program configuration by walking the IniSettings table. Each entry names a
 * section, a key, a member pointer, a default and an IniRule, and read and write dispatch on the
 * member's type and rule. ResetToDefaults fills every member from the table, Load overlays the
 * file's values, and Save first proves the file writable with a throwaway WriteTest key before
 * writing every setting. A catalogue connection string set for one run is kept apart from the
 * configured one, so it is used in memory but never saved.
 */
#include "app/IniUnit.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <optional>
#include <type_traits>
#include <variant>

#include "app/IniFile.h"
#include "app/IniSettings.h"
#include "platform/FileUtils.h"

namespace pellmora {

const char* const TIniConfig::kDefaultConnStr =
    "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=";

namespace {

const char kScrambleKey[] = "418203756";

const char* const kStyleNames[] = {"Bold", "Italic", "Underline", "StrikeOut"};

// Decimal (or "$"/"0x" hexadecimal) 32-bit integer; nullopt when not a number.
std::optional<int> parseInt(const QString& text) {
    const QString s = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    // E.g. "$FF" and "0xff" both give 255; a value beyond 32 bits gives nullopt, so the caller
    // keeps its old value.
    if (s.startsWith('$'))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith("0x", Qt::CaseInsensitive) || s.startsWith("-0x", Qt::CaseInsensitive))
        v = s.toLongLong(&ok, 16);
    else
        v = s.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

class Reader {
public:
    explicit Reader(const IniFile& ini) : ini_(ini) {}
    // A missing key leaves field as it was, because field serves as its own default.
    void text(const char* sec, const char* key, QString& field) const {
        field = ini_.value(sec, key, field);
    }
    void integer(const char* sec, const char* key, int& field) const {
        // A value that is present but not a number also leaves the field unchanged.
        if (!ini_.hasKey(sec, key)) return;
        if (auto v = parseInt(ini_.value(sec, key))) field = *v;
    }
    bool boolean(const char* sec, const char* key, bool& field) const {
        int v = field ? 1 : 0;
        integer(sec, key, v);
        field = v != 0;
        return field;
    }

private:
    const IniFile& ini_;
};

class Writer {
public:
    explicit Writer(IniFile& ini) : ini_(ini) {}
    void text(const char* sec, const char* key, const QString& v) { ini_.setValue(sec, key, v); }
    void integer(const char* sec, const char* key, int v) {
        ini_.setValue(sec, key, QString::number(v));
    }
    void boolean(const char* sec, const char* key, bool v) {
        ini_.setValue(sec, key, v ? "1" : "0");
    }

private:
    IniFile& ini_;
};

// Adds (direction +1) or subtracts (-1) one key byte from each byte modulo 256, so Unscramble
// undoes Scramble; byte i-1 uses key index i % keyLen, so the first byte uses the key's second
// character.
QByteArray shift(const QByteArray& text, int direction) {
    QByteArray out = text;
    const int keyLen = static_cast<int>(sizeof(kScrambleKey) - 1);
    for (int i = 1; i <= out.size(); ++i) {
        const int k = static_cast<unsigned char>(kScrambleKey[i % keyLen]);
        const int b = static_cast<unsigned char>(out[i - 1]);
        out[i - 1] = static_cast<char>((b + direction * k + 256) % 256);
    }
    return out;
}

}  // namespace

// Bit i maps to kStyleNames[i]; e.g. 5 (bits 0 and 2) gives "Bold,Underline".
QString FontStyleToText(int styles) {
    QStringList names;
    for (int i = 0; i < 4; ++i)
        if (styles & (1 << i)) names << kStyleNames[i];
    return names.join(',');
}

// Names match as substrings, ignoring case, in any order and with any separator; e.g. "italic
// bold" gives 3.
int TextToFontStyle(const QString& text) {
    const QString up = text.toUpper();
    int styles = 0;
    for (int i = 0; i < 4; ++i)
        if (up.contains(QString(kStyleNames[i]).toUpper())) styles |= 1 << i;
    return styles;
}

QByteArray Scramble(const QByteArray& text) { return shift(text, -1); }
QByteArray Unscramble(const QByteArray& text) { return shift(text, +1); }

TIniConfig::TIniConfig(const QString& fileName, const AppPaths& paths,
                       const QString& systemUserAgent)
    : fileName_(fileName),
      defBackup_(paths.defaultBackupFolder()),
      defSheets_(paths.defaultSheetTemplatesFolder()),
      sharedSheets_(paths.sharedSheetTemplatesFolder()),
      defWorkSpaces_(paths.defaultWorkSpacesFolder()),
      defLanguages_(paths.defaultLanguagesFolder()),
      sharedLanguages_(paths.sharedLanguagesFolder()),
      sharedAugments_(paths.sharedAugmentsFolder()),
      systemUserAgent_(systemUserAgent) {
    ResetToDefaults();
}

void TIniConfig::ResetToDefaults() {
    for (const IniSetting& setting : IniSettings()) {
        const QVariant def = defaultOf(setting);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                // value<T>() yields T's empty value when the QVariant cannot convert, so an unset
                // def gives false, 0 or an empty text or list.
                this->*member = def.value<T>();
            },
            setting.member);
    }
    // When a run-only catalogue is set, the default just assigned becomes the configured string
    // while ConnStr keeps the run's string.
    setRunOnlyCatalogueAside();
}

void TIniConfig::Load() {
    // A key missing from the file keeps the configured value, not the run's one.
    if (runOnlyConnStr_) ConnStr = configuredConnStr_;
    const bool firstStart = !fileName_.isEmpty() && !QFileInfo::exists(fileName_);
    const IniFile ini(fileName_);
    // Keys absent from the file keep their current values, so Load overlays the file rather than
    // resetting first.
    for (const IniSetting& setting : IniSettings()) read(ini, setting);
    setRunOnlyCatalogueAside();
    // The first start lists the sample augment shipped with the program.
    const QString sample = sharedAugments_ + "pellmora-sample.aug";
    if (firstStart && Augments.isEmpty() && QFileInfo(sample).isFile())
        Augments << "Notes=" + sample;
    // What a save killed half-way left beside the file.
    if (!fileName_.isEmpty())
        sweepLeftovers(QFileInfo(fileName_).absolutePath(), QFileInfo(fileName_).fileName());
}

void TIniConfig::UseCatalogueForThisRun(const QString& connStr) {
    // Only the first override records the configured string; a second call replaces the run's
    // string but keeps that first configured one.
    if (!runOnlyConnStr_) configuredConnStr_ = ConnStr;
    runOnlyConnStr_ = connStr;
    ConnStr = connStr;
}

// ConnStr has just been set from the file or the defaults: that is the configured
// one; the run's catalogue stays in use.
void TIniConfig::setRunOnlyCatalogueAside() {
    if (!runOnlyConnStr_) return;
    configuredConnStr_ = ConnStr;
    ConnStr = *runOnlyConnStr_;
}

QVariant TIniConfig::defaultOf(const IniSetting& setting) const {
    // instanceDefault takes precedence over def, for defaults that depend on the folders or user
    // agent given to the constructor.
    return setting.instanceDefault ? QVariant((this->*setting.instanceDefault)()) : setting.def;
}

void TIniConfig::read(const IniFile& ini, const IniSetting& s) {
    const Reader r(ini);
    // Reads UseTray as it stands at this point: the file's value if its table entry comes earlier,
    // otherwise its current value.
    if (s.rule == IniRule::NeedsTray && !UseTray) return;
    if (s.rule == IniRule::List) {
        auto& list = this->*std::get<QStringList TIniConfig::*>(s.member);
        // Keys 0, 1, 2, ... are read until the first missing or empty one; e.g. with keys 0, 1 and
        // 3 present, two entries are added.
        for (int n = 0;; ++n) {
            const QString entry = ini.value(s.section, QString::number(n));
            if (entry.isEmpty()) break;
            list << entry;
        }
        return;
    }
    if (s.rule == IniRule::FontStyle) {
        int& field = this->*std::get<int TIniConfig::*>(s.member);
        // A missing key reads the current styles back through their text form, so they are kept.
        field = TextToFontStyle(ini.value(s.section, s.key, FontStyleToText(field)));
        return;
    }
    if (auto m = std::get_if<bool TIniConfig::*>(&s.member))
        r.boolean(s.section, s.key, this->*(*m));
    if (auto m = std::get_if<QString TIniConfig::*>(&s.member)) {
        QString& field = this->*(*m);
        r.text(s.section, s.key, field);
        if (s.rule == IniRule::EmptyIsDefault && field.isEmpty()) field = defaultOf(s).toString();
    }
    if (auto m = std::get_if<int TIniConfig::*>(&s.member)) {
        int& field = this->*(*m);
        r.integer(s.section, s.key, field);
        // Clamp pulls an out-of-range value to the nearer bound, e.g. 500 with 1..100 gives 100;
        // RangeOrDefault resets it to the default instead.
        if (s.rule == IniRule::Clamp) field = std::clamp(field, s.lo, s.hi);
        if (s.rule == IniRule::RangeOrDefault && (field < s.lo || field > s.hi))
            field = defaultOf(s).toInt();
    }
}

void TIniConfig::write(IniFile& ini, const IniSetting& s) const {
    Writer w(ini);
    if (s.rule == IniRule::List) {
        const QStringList& list = this->*std::get<QStringList TIniConfig::*>(s.member);
        // The section is erased first, so writing a shorter list leaves no stale keys from a
        // longer one.
        ini.eraseSection(s.section);
        for (int i = 0; i < list.size(); ++i)
            w.text(s.section, QString::number(i).toLatin1().constData(), list[i]);
        return;
    }
    if (s.rule == IniRule::FontStyle) {
        w.text(s.section, s.key, FontStyleToText(this->*std::get<int TIniConfig::*>(s.member)));
        return;
    }
    if (auto m = std::get_if<bool TIniConfig::*>(&s.member))
        w.boolean(s.section, s.key, this->*(*m));
    if (auto m = std::get_if<int TIniConfig::*>(&s.member))
        w.integer(s.section, s.key, this->*(*m));
    if (auto m = std::get_if<QString TIniConfig::*>(&s.member)) {
        // While a run-only catalogue is in use, the configured string is written instead, so the
        // override never reaches the file.
        const bool runOnly = *m == &TIniConfig::ConnStr && runOnlyConnStr_;
        const QString& value = runOnly ? configuredConnStr_ : this->*(*m);
        // A folder is written only when it is not the default one.
        if (s.rule == IniRule::Folder && value.toUpper() == defaultOf(s).toString().toUpper())
            return;
        w.text(s.section, s.key, value);
    }
}

bool TIniConfig::Save() {
    // Write test: a configuration that cannot be written is left alone.
    QString written;
    {
        IniFile ini(fileName_);
        const QString before = ini.value("Shell_General", "WriteTest");
        // The new value always differs from the one already stored, so reading it back proves that
        // this save reached the file; it has 3 digits, e.g. 7 becomes "007".
        do {
            written =
                QString::number(QRandomGenerator::global()->bounded(1000)).rightJustified(3, '0');
        } while (written == before);
        ini.setValue("Shell_General", "WriteTest", written);
        // Whether it was written is read back just below.
        (void)ini.save();
    }
    IniFile ini(fileName_);
    // Rereads from disk; a mismatch means the file could not be written, and no setting is saved.
    if (ini.value("Shell_General", "WriteTest") != written) return false;
    // The test key is dropped before the real write, so it does not stay in the file.
    ini.removeKey("Shell_General", "WriteTest");

    // Settings are written in table order onto the reread file, so keys and lines not in the table
    // are kept.
    for (const IniSetting& setting : IniSettings()) write(ini, setting);
    return ini.save();
}

}  // namespace pellmora
