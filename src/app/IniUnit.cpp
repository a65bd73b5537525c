#include "app/IniUnit.h"

#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <optional>

#include "app/IniFile.h"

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
    void text(const char* sec, const char* key, QString& field) const {
        field = ini_.value(sec, key, field);
    }
    void integer(const char* sec, const char* key, int& field) const {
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

QString FontStyleToText(int styles) {
    QStringList names;
    for (int i = 0; i < 4; ++i)
        if (styles & (1 << i)) names << kStyleNames[i];
    return names.join(',');
}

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
      defWorkSpaces_(paths.defaultWorkSpacesFolder()),
      defLanguages_(paths.defaultLanguagesFolder()),
      systemUserAgent_(systemUserAgent) {
    ResetToDefaults();
}

void TIniConfig::ResetToDefaults() {
    AutoSaveAppearance = true;
    ShowFloatBar = true;
    UseTray = true;
    MinToTray = false;
    CloseToTray = false;
    ConnStr = kDefaultConnStr;
    Augments.clear();
    ImportSens = 2;
    DBBackupFolder = defBackup_;
    SheetTemplatesFolder = defSheets_;
    WorkSpacesFolder = defWorkSpaces_;
    LanguagesFolder = defLanguages_;
    InfoSheetDefCharset = "iso-8859-1";
    InfoSheetDefTemplate = "Default";
    DefMediaTypes =
        "*.mpg;*.mpeg;*.mpe;*.avi;*.wm;*.qt;*.mov;*.dat;*.vob;*.ifo;*.asx;*.asf;*.divx;*.ogm;"
        "*.xvid;*.bik;*.smk;*.rm;*.rmv;*.mp4;*.m4v;*.mkv;*.webm;*.ts;*.m2ts;*.mts;*.wmv;*.flv;"
        "*.3gp;*.ogv";
    PreviewAutoPlay = true;
    PreviewAutoOpen = true;
    InclAppearanceInfoInWorkLayaut = false;
    GuideAtStartup = true;
    DblClickAction = 1;
    AutoCalcAdaptiveCrc = true;
    ImportCategory.clear();
    PreviewDelay = 2000;
    Recheck_BrokenLinksDirs.clear();
    NewWndMaximize = true;
    List_Font_Name = "MS Sans Serif";
    List_Font_Color = 0;
    List_Font_Size = 8;
    List_Font_Style = 0;
    LangFile.clear();
    DevCenterLang.clear();
    FloatBarTransparency = 77;
    HandCursorInList = false;
    LocalNetInfoRetrieveQuestion = true;
    InetCustomUserAgent = false;
    InetUserAgent = systemUserAgent_;
    InetAccessType = 1;
    InetProxy.clear();
    InetProxyBypass = "localhost;127.0.01;<local>";
    TimeFormatStyle = 0;
}

void TIniConfig::Load() {
    IniFile ini(fileName_);
    const Reader r(ini);
    r.boolean("Shell_General", "AutoSaveAppearance", AutoSaveAppearance);
    r.boolean("Shell_General", "ShowFloatBar", ShowFloatBar);
    if (r.boolean("Shell_General", "UseTray", UseTray)) {
        r.boolean("Shell_General", "MinToTray", MinToTray);
        r.boolean("Shell_General", "CloseToTray", CloseToTray);
    }
    r.text("DataSource", "ConnStr", ConnStr);
    r.integer("Import", "ImportSens", ImportSens);
    r.text("Folders", "DBBackupFolder", DBBackupFolder);
    r.text("Folders", "SheetTemplatesFolder", SheetTemplatesFolder);
    r.text("Folders", "WorkSpacesFolder", WorkSpacesFolder);
    r.text("Folders", "LanguagesFolder", LanguagesFolder);
    r.text("InfoSheet", "InfoSheetDefCharset", InfoSheetDefCharset);
    r.text("InfoSheet", "InfoSheetDefTemplate", InfoSheetDefTemplate);
    r.text("Import", "DefMediaTypes", DefMediaTypes);
    r.boolean("Shell_General", "PreviewAutoPlay", PreviewAutoPlay);
    r.boolean("Shell_General", "PreviewAutoOpen", PreviewAutoOpen);
    r.boolean("Shell_General", "InclAppearanceInfoInWorkLayaut", InclAppearanceInfoInWorkLayaut);
    r.boolean("Shell_General", "GuideAtStartup", GuideAtStartup);
    r.integer("Shell_General", "DblClickAction", DblClickAction);
    r.boolean("Import", "AutoCalcAdaptiveCrc", AutoCalcAdaptiveCrc);
    r.text("Import", "ImportCategory", ImportCategory);
    r.integer("Shell_General", "PreviewDelay", PreviewDelay);
    PreviewDelay = std::clamp(PreviewDelay, 0, 20000);
    r.text("Recheck", "Recheck_BrokenLinksDirs", Recheck_BrokenLinksDirs);
    r.boolean("Shell_General", "NewWndMaximize", NewWndMaximize);
    r.text("Fonts", "List_Font_Name", List_Font_Name);
    r.integer("Fonts", "List_Font_Color", List_Font_Color);
    r.integer("Fonts", "List_Font_Size", List_Font_Size);
    List_Font_Style =
        TextToFontStyle(ini.value("Fonts", "List_Font_Style", FontStyleToText(List_Font_Style)));
    r.text("Shell_General", "LangFile", LangFile);
    r.text("DevCenter", "DevCenterLang", DevCenterLang);
    r.integer("Shell_General", "FloatBarTransparency", FloatBarTransparency);
    FloatBarTransparency = std::clamp(FloatBarTransparency, 5, 255);
    r.boolean("Shell_General", "HandCursorInList", HandCursorInList);
    r.boolean("Import", "LocalNetInfoRetrieveQuestion", LocalNetInfoRetrieveQuestion);
    r.boolean("Connection", "InetCustomUserAgent", InetCustomUserAgent);
    r.text("Connection", "InetUserAgent", InetUserAgent);
    if (InetUserAgent.isEmpty()) InetUserAgent = systemUserAgent_;
    r.integer("Connection", "InetAccessType", InetAccessType);
    if (InetAccessType < 0 || InetAccessType > 2) InetAccessType = 1;
    r.text("Connection", "InetProxy", InetProxy);
    r.text("Connection", "InetProxyBypass", InetProxyBypass);
    r.integer("Shell_General", "TimeFormatStyle", TimeFormatStyle);
    if (TimeFormatStyle < 0 || TimeFormatStyle > 3) TimeFormatStyle = 0;

    for (int n = 0;; ++n) {
        const QString entry = ini.value("Shell_WorkSpaceAugs", QString::number(n));
        if (entry.isEmpty()) break;
        Augments << entry;
    }
}

void TIniConfig::Save() {
    // Write test: a configuration that cannot be written is left alone, silently.
    QString written;
    {
        IniFile ini(fileName_);
        const QString before = ini.value("Shell_General", "WriteTest");
        do {
            written =
                QString::number(QRandomGenerator::global()->bounded(1000)).rightJustified(3, '0');
        } while (written == before);
        ini.setValue("Shell_General", "WriteTest", written);
        ini.save();
    }
    IniFile ini(fileName_);
    if (ini.value("Shell_General", "WriteTest") != written) return;
    ini.removeKey("Shell_General", "WriteTest");

    Writer w(ini);
    w.boolean("Shell_General", "AutoSaveAppearance", AutoSaveAppearance);
    w.boolean("Shell_General", "ShowFloatBar", ShowFloatBar);
    w.boolean("Shell_General", "UseTray", UseTray);
    w.boolean("Shell_General", "MinToTray", MinToTray);
    w.boolean("Shell_General", "CloseToTray", CloseToTray);
    w.text("DataSource", "ConnStr", ConnStr);
    ini.eraseSection("Shell_WorkSpaceAugs");
    for (int i = 0; i < Augments.size(); ++i)
        w.text("Shell_WorkSpaceAugs", QString::number(i).toLatin1().constData(), Augments[i]);
    w.integer("Import", "ImportSens", ImportSens);
    const auto folder = [&](const char* key, const QString& value, const QString& def) {
        if (value.toUpper() != def.toUpper()) w.text("Folders", key, value);
    };
    folder("DBBackupFolder", DBBackupFolder, defBackup_);
    folder("SheetTemplatesFolder", SheetTemplatesFolder, defSheets_);
    folder("WorkSpacesFolder", WorkSpacesFolder, defWorkSpaces_);
    folder("LanguagesFolder", LanguagesFolder, defLanguages_);
    w.text("InfoSheet", "InfoSheetDefCharset", InfoSheetDefCharset);
    w.text("InfoSheet", "InfoSheetDefTemplate", InfoSheetDefTemplate);
    w.text("Import", "DefMediaTypes", DefMediaTypes);
    w.boolean("Shell_General", "PreviewAutoPlay", PreviewAutoPlay);
    w.boolean("Shell_General", "PreviewAutoOpen", PreviewAutoOpen);
    w.boolean("Shell_General", "InclAppearanceInfoInWorkLayaut", InclAppearanceInfoInWorkLayaut);
    w.boolean("Shell_General", "GuideAtStartup", GuideAtStartup);
    w.integer("Shell_General", "DblClickAction", DblClickAction);
    w.boolean("Import", "AutoCalcAdaptiveCrc", AutoCalcAdaptiveCrc);
    w.text("Import", "ImportCategory", ImportCategory);
    w.integer("Shell_General", "PreviewDelay", PreviewDelay);
    w.text("Recheck", "Recheck_BrokenLinksDirs", Recheck_BrokenLinksDirs);
    w.boolean("Shell_General", "NewWndMaximize", NewWndMaximize);
    w.text("Fonts", "List_Font_Name", List_Font_Name);
    w.integer("Fonts", "List_Font_Color", List_Font_Color);
    w.integer("Fonts", "List_Font_Size", List_Font_Size);
    w.text("Fonts", "List_Font_Style", FontStyleToText(List_Font_Style));
    w.text("Shell_General", "LangFile", LangFile);
    w.text("DevCenter", "DevCenterLang", DevCenterLang);
    w.integer("Shell_General", "FloatBarTransparency", FloatBarTransparency);
    w.boolean("Shell_General", "HandCursorInList", HandCursorInList);
    w.boolean("Import", "LocalNetInfoRetrieveQuestion", LocalNetInfoRetrieveQuestion);
    w.boolean("Connection", "InetCustomUserAgent", InetCustomUserAgent);
    w.text("Connection", "InetUserAgent", InetUserAgent);
    w.integer("Connection", "InetAccessType", InetAccessType);
    w.text("Connection", "InetProxy", InetProxy);
    w.text("Connection", "InetProxyBypass", InetProxyBypass);
    w.integer("Shell_General", "TimeFormatStyle", TimeFormatStyle);
    ini.save();
}

}  // namespace pellmora
