#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/IniSettings.h"

namespace pellmora {

// The settings row of a key; a list section (no key) is found by its section's name.
// Null for a name that is no setting.
const IniSetting* FindSetting(const QString& name);
// A setting's value in the configuration, as bool, int, text or text list.
QVariant SettingValue(const TIniConfig& config, const IniSetting& setting);
void SetSettingValue(TIniConfig& config, const IniSetting& setting, const QVariant& value);

// The radio button a stored value selects: one beyond the last selects the last, a
// negative one the first.
int ClampedChoice(int value, int count);

// The preview delay slider: one step is 500 ms.
inline constexpr int kPreviewDelayStep = 500;
inline constexpr int kPreviewDelaySteps = 40;
QString PreviewDelayText(int delayMs);  // "%.1f sec"

// The user agents offered, after the system's own.
QStringList UserAgentChoices(const QString& systemUserAgent);

// An augment list entry: alias "=" module path; an empty alias is the module's file name
// without its extension.
QString AugmentEntry(const QString& alias, const QString& modulePath);

// The desktop's proxy setting, as the "Detect" button fills it in.
struct TProxySetting {
    QString proxy;   // host:port
    QString bypass;  // the exceptions, ";"-separated
};
// From the values of http_proxy and no_proxy: "http://u:p@h:3128/" gives "h:3128".
TProxySetting ProxyFromEnvironment(const QString& httpProxy, const QString& noProxy);
// From this process's environment (http_proxy, then HTTP_PROXY; no_proxy, then NO_PROXY).
TProxySetting DetectProxy();

// The language files offered: "*.lng" of the folders, the first folder's first, each
// name once; hidden, read-only and special files are left out.
QStringList LanguageFileChoices(const QStringList& folders);

// The entries of the language list and which one a choice selects.
struct TLanguageList {
    static constexpr const char* kNone = "<none>";
    static constexpr const char* kCustom = "Custom...";
    QStringList entries;  // "<none>", the files, "Custom..."
    QString ownFolder, sharedFolder;

    // The entry the working choice (a LangFile value) selects.
    int SelectedEntry(const QString& choice) const;
    QString Resolve(const QString& choice) const;
};

}  // namespace pellmora
