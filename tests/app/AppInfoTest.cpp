/*
 * Checks how a language file name is resolved against the languages folder, and how version texts
 * are built from the version and its flag bits.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/AppInfo.h"

using namespace pellmora;

TEST(AppInfo, LangFilePathResolution) {
    // A bare name is joined to the folder whether or not the folder ends in a slash. An absolute
    // path is kept as it is, and an empty name stays empty.
    EXPECT_EQ(ResolveLangFilePath("German.lng", "/p/Languages/"), "/p/Languages/German.lng");
    EXPECT_EQ(ResolveLangFilePath("German.lng", "/p/Languages"), "/p/Languages/German.lng");
    EXPECT_EQ(ResolveLangFilePath("/other/German.lng", "/p/Languages/"), "/other/German.lng");
    EXPECT_EQ(ResolveLangFilePath("", "/p/Languages/"), "");
}

TEST(AppInfo, VersionTexts) {
    EXPECT_EQ(VersionText().split('.').size(), 4);
    // Flag words follow the bits from lowest to highest.
    EXPECT_EQ(VersionTextWithFlags(1 | 32), VersionText() + " Debug Special Build");
    EXPECT_EQ(VersionTextWithFlags(2 | 4 | 8),
              VersionText() + " Pre Release Patched Private Build");
}
