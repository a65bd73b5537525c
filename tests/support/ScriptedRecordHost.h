#pragma once

#include <QStringList>
#include <deque>
#include <optional>

#include "records/RecordCommands.h"

namespace pellmora::test {

// Records what the record commands ask of the windows; answers from queues.
class ScriptedRecordHost : public TRecordCommandsHost {
public:
    QStringList renamed;                         // paths shown in the rename dialog
    std::deque<std::optional<QString>> renames;  // new paths; nullopt or empty queue: cancel
    QStringList opened;
    bool openSucceeds = true;
    QStringList folderScans;
    bool folderScanAvailable = true;
    std::deque<int> addActions;  // -1 when empty
    int aliasChecks = 0;

    bool renameFileDialog(QString& path) override {
        renamed << path;
        if (renames.empty()) return false;
        const std::optional<QString> a = renames.front();
        renames.pop_front();
        if (!a) return false;
        path = *a;
        return true;
    }
    bool openWithDefaultProgram(const QString& path) override {
        opened << path;
        return openSucceeds;
    }
    bool openFolderScan(const QString& folder) override {
        folderScans << folder;
        return folderScanAvailable;
    }
    int chooseAddAction() override {
        if (addActions.empty()) return -1;
        const int a = addActions.front();
        addActions.pop_front();
        return a;
    }
    void checkAliases() override { ++aliasChecks; }
};

}  // namespace pellmora::test
