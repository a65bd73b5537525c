/*
 * Helpers behind the preferences dialog: getting and setting any configuration member through the
 * IniSettings table, clamping choices, the preview delay text, the offered user agents, augment
 * entries, proxy detection from the environment and the language file list. FindSetting locates a
 * table row, and SettingValue and SetSettingValue then apply that row's member pointer to a
 * TIniConfig. TLanguageList pairs the scanned file names with their folders, so that a stored
 * LangFile value can be matched back to a list entry.
 */
#include "app/Preferences.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "app/LanguageFile.h"

namespace pellmora {

const IniSetting* FindSetting(const QString& name) {
    for (const IniSetting& s : IniSettings())
        if (*s.key ? name == s.key : name == s.section) return &s;
    return nullptr;
}

QVariant SettingValue(const TIniConfig& config, const IniSetting& setting) {
    // std::visit dispatches on the member pointer's actual type, so the QVariant holds the same
    // type as the member.
    return std::visit([&config](auto member) { return QVariant::fromValue(config.*member); },
                      setting.member);
}

void SetSettingValue(TIniConfig& config, const IniSetting& setting, const QVariant& value) {
    std::visit(
        [&config, &value](auto member) {
            using T = std::remove_reference_t<decltype(config.*member)>;
            // value<T>() converts the variant to the member's type. A variant that cannot convert
            // stores T's default value (false, 0 or empty).
            config.*member = value.value<T>();
        },
        setting.member);
}

// With count 3, a stored 5 selects 2 and -1 selects 0. count must be at least 1 for the clamp
// range to hold.
int ClampedChoice(int value, int count) { return std::clamp(value, 0, count - 1); }

// For example, 2500 ms gives "2.5 sec".
QString PreviewDelayText(int delayMs) { return QString::asprintf("%.1f sec", delayMs / 1000.0); }

QStringList UserAgentChoices(const QString& systemUserAgent) {
    // The system's own agent comes first, so it is index 0 even when it is empty.
    return {systemUserAgent,
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)",
            "Mozilla/5.0 (Windows; U; Windows NT 5.2; en-US; rv:1.7.12) Gecko/20050915 "
            "Firefox/1.0.7",
            "Opera/8.50 (Windows NT 5.1; U; en)",
            "Mozilla/5.0 (Windows NT 5.1; U; en)",
            "Mozilla/3.0 (compatible)",
            "amaya/9.1 libwww/5.4.0",
            "amaya/6.2 libwww/5.3.1",
            "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322; FDM)",
            "Emacs-W3/4.0pre.46 URL/p4.0pre.46 (i686-pc-linux; X11)",
            "Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.7.3) Gecko/20040924 Epiphany/1.4.4 "
            "(Ubuntu)",
            "Lynx/2.8.3rel.1 libwww-FM/2.14FM",
            "NCSA Mosaic/2.0.0b4 (Windows AXP)"};
}

QString AugmentEntry(const QString& alias, const QString& modulePath) {
    // completeBaseName drops only the last extension, so "/x/my.plugin.so" gives
    // "my.plugin=/x/my.plugin.so".
    const QString name = alias.isEmpty() ? QFileInfo(modulePath).completeBaseName() : alias;
    return name + "=" + modulePath;
}

TProxySetting ProxyFromEnvironment(const QString& httpProxy, const QString& noProxy) {
    QString proxy = httpProxy.trimmed();
    // The scheme, then the credentials, then any path are stripped in that order. The last '@' is
    // used, so credentials containing '@' are removed whole.
    if (const qsizetype scheme = proxy.indexOf("://"); scheme >= 0) proxy.remove(0, scheme + 3);
    if (const qsizetype at = proxy.lastIndexOf('@'); at >= 0) proxy.remove(0, at + 1);
    if (const qsizetype slash = proxy.indexOf('/'); slash >= 0) proxy.truncate(slash);
    QStringList bypass;
    // "localhost, .lan,," gives "localhost;.lan", because empty and blank items are dropped.
    for (const QString& item : noProxy.split(',', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty()) bypass << item.trimmed();
    return {proxy, bypass.join(';')};
}

TProxySetting DetectProxy() {
    const auto env = [](const char* lower, const char* upper) {
        const QString v = qEnvironmentVariable(lower);
        // The lower-case variable wins; the upper-case one is read only when the lower-case one is
        // unset or empty.
        return v.isEmpty() ? qEnvironmentVariable(upper) : v;
    };
    return ProxyFromEnvironment(env("http_proxy", "HTTP_PROXY"), env("no_proxy", "NO_PROXY"));
}

QStringList LanguageFileChoices(const QStringList& folders) {
    QStringList names;
    for (const QString& folder : folders) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({"*.lng"}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& f : files) {
            // The stand-ins of the read-only, hidden and system attributes.
            struct stat st {};
            // A file that cannot be stat'ed is skipped.
            if (::stat(QFile::encodeName(f.filePath()).constData(), &st) != 0) continue;
            if (f.fileName().startsWith('.') || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))
                continue;
            // Names are compared without case, so "English.lng" in a later folder is dropped when
            // "ENGLISH.lng" came first.
            if (!names.contains(f.fileName(), Qt::CaseInsensitive)) names << f.fileName();
        }
    }
    return names;
}

QString TLanguageList::Resolve(const QString& choice) const {
    return ResolveLanguagePath(choice, ownFolder, sharedFolder);
}

int TLanguageList::SelectedEntry(const QString& choice) const {
    const int custom = int(entries.size()) - 1;
    if (choice.isEmpty()) return 0;
    if (entries.size() <= 2) return custom;
    // The choice and the entries are compared as upper-cased resolved paths, so a bare name and
    // its full path in the own folder select the same entry. No match selects "Custom...".
    const QString wanted = Resolve(choice).toUpper();
    for (int i = 1; i < custom; ++i)
        if (Resolve(entries[i]).toUpper() == wanted) return i;
    return custom;
}

}  // namespace pellmora
