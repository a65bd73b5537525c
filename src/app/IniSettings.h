#pragma once

#include <QStringList>
#include <QVariant>
#include <variant>
#include <vector>

#include "app/IniUnit.h"

namespace pellmora {

// How a key is read and written beyond its plain type.
enum class IniRule {
    Plain,
    NeedsTray,       // read only when the tray is used
    Clamp,           // numbers outside lo..hi are clamped
    RangeOrDefault,  // numbers outside lo..hi fall back to the default
    FontStyle,       // a style set, stored as "Bold,Italic"
    Folder,          // written only when not the default folder
    EmptyIsDefault,  // an empty text reads as the default
    List,            // the whole section, keys 0, 1, 2, ... up to the first empty one
};

// One configuration key: where it is stored, the member that holds it, its default
// and its reading rule.
struct IniSetting {
    using Member = std::variant<bool TIniConfig::*, int TIniConfig::*, QString TIniConfig::*,
                                QStringList TIniConfig::*>;
    const char* section;
    const char* key;
    Member member;
    QVariant def{};
    IniRule rule = IniRule::Plain;
    int lo = 0;
    int hi = 0;
    // A default that depends on the machine (folders, the system's user agent).
    QString (TIniConfig::*instanceDefault)() const = nullptr;
};

// Every key, in the order it is written to the file.
const std::vector<IniSetting>& IniSettings();

}  // namespace pellmora
