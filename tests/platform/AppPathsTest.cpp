/*
 * Checks how AppPaths lays out its files from a program folder, a program name, a config folder
 * and a data folder. A writable program folder gives a portable layout with every path beside the
 * program. A read-only one sends the config file to the config folder and languages to the data
 * folder. Shipped files then come from the program folder, or from a sibling share/<name> folder
 * when that folder holds them, and plug-ins come from a lib tree.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AppPaths.h"

using namespace pellmora;

TEST(AppPaths, PortableWhenProgramFolderIsWritableElseXdg) {
    // A fresh temporary folder is writable, so the layout is portable.
    QTemporaryDir dir;
    const AppPaths p(dir.path(), "pellmora", "/cfg", "/data");
    EXPECT_TRUE(p.isPortable());
    EXPECT_EQ(p.configFile(), dir.path() + "/pellmora.ini");
    EXPECT_EQ(p.templateCatalogue(), dir.path() + "/DefDb/CDB.pmc.template");
    EXPECT_EQ(p.defaultBackupFolder(), dir.path() + "/DBBackup/");

    // /proc is not writable, so this copy counts as installed.
    const AppPaths installed("/proc", "pellmora", "/home/u/.config/pellmora",
                             "/home/u/.local/share/pellmora");
    EXPECT_FALSE(installed.isPortable());
    EXPECT_EQ(installed.configFile(), "/home/u/.config/pellmora/pellmora.ini");
    EXPECT_EQ(installed.defaultLanguagesFolder(), "/home/u/.local/share/pellmora/Languages/");
    // With no share folder beside /proc, the template is still looked up under the program folder.
    EXPECT_EQ(installed.templateCatalogue(), "/proc/DefDb/CDB.pmc.template");
}

TEST(AppPaths, InstalledCopyFindsItsShippedFilesInTheShareFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(prefix.path()).mkpath("share/pellmora/DefDb"));
    // Opening for writing creates an empty template file, and that file is what makes the share
    // folder count.
    QFile(prefix.filePath("share/pellmora/DefDb/CDB.pmc.template")).open(QIODevice::WriteOnly);
    // Without its owner's write bit the folder counts as read-only even for root.
    QFile::setPermissions(prefix.filePath("bin"), QFile::ReadOwner | QFile::ExeOwner);

    const AppPaths installed(prefix.filePath("bin"), "pellmora", "/home/u/.config/pellmora",
                             "/home/u/.local/share/pellmora");
    EXPECT_FALSE(installed.isPortable());
    EXPECT_EQ(installed.resourceDir(), prefix.path() + "/share/pellmora/");
    EXPECT_EQ(installed.templateCatalogue(),
              prefix.path() + "/share/pellmora/DefDb/CDB.pmc.template");
    EXPECT_EQ(installed.configFile(), "/home/u/.config/pellmora/pellmora.ini");
    // Plug-ins are installed as libraries, not as shared data.
    EXPECT_TRUE(installed.sharedAugmentsFolder().startsWith(prefix.path() + "/lib"));
    EXPECT_TRUE(installed.sharedAugmentsFolder().endsWith("/pellmora/Augments/"));
    // Gives the write bit back so that QTemporaryDir can remove the folder afterwards.
    QFile::setPermissions(prefix.filePath("bin"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
