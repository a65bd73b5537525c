#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>

#include "ingest/Aliases.h"
#include "ingest/FolderScan.h"

namespace pellmora::test {

// Records every use of the alias dialogs and answers from scripts.
class ScriptedAliasDialogs : public TAliasDialogs {
public:
    int listShowings = 0;
    std::function<bool()> onList;  // the alias list dialog; cancel when unset

    QStringList propertyCaptions;
    // Edits the alias and answers "&OK" (true) or "&Cancel"; cancel when empty.
    std::deque<std::function<bool(TAliasInfo&)>> properties;

    bool EditAliasList() override {
        ++listShowings;
        return onList ? onList() : false;
    }
    bool EditAliasProperties(const QString& caption, TAliasInfo& alias) override {
        propertyCaptions << caption;
        if (properties.empty()) return false;
        auto step = properties.front();
        properties.pop_front();
        return step(alias);
    }
};

// The main window's side of the folder-scan window.
class ScriptedFolderScanHost : public TFolderScanHost {
public:
    int lastImportedShowings = 0;
    bool preview = false;
    QStringList previews;
    void ShowLastImported() override { ++lastImportedShowings; }
    bool CanPreview() const override { return preview; }
    void PreviewFile(const QString& path) override { previews << path; }
};

}  // namespace pellmora::test
