// The main list's font, colour and double-click action as the configuration stores them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/IniUnit.h"
#include "browser/ListLook.h"

using namespace pellmora;

namespace {

// The font name and size stay fixed while each case sets a style bit mask and a stored colour. The
// colour is read low byte first, so 0x123456 gives red 0x56, green 0x34 and blue 0x12, and
// 0x0000FF is pure red. A style of 15 turns on all four flags.
TEST(ListLook, FontStyleBitsAndWindowsColourValue) {
    QTemporaryDir dir;
    const AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config(paths.configFile(), paths);
    config.List_Font_Name = "DejaVu Sans";
    config.List_Font_Size = 11;
    // Each row holds the style mask and colour to store, then the four expected flags and the
    // three expected channels.
    const struct {
        int style;
        int colour;
        bool bold, italic, underline, strikeOut;
        int red, green, blue;
    } cases[] = {
        {0, 0, false, false, false, false, 0, 0, 0},
        {fsBold | fsStrikeOut, 0x0000FF, true, false, false, true, 255, 0, 0},
        {fsItalic | fsUnderline, 0x00FF00, false, true, true, false, 0, 255, 0},
        {15, 0x123456, true, true, true, true, 0x56, 0x34, 0x12},
        // The top byte of a Windows colour value is not a colour.
        {0, 0x7F0000FF, false, false, false, false, 255, 0, 0},
    };
    // One config serves every case, so each pass overwrites the style and colour before ListLookOf
    // reads them again.
    for (const auto& c : cases) {
        config.List_Font_Style = c.style;
        config.List_Font_Color = c.colour;
        const TListLook look = ListLookOf(config);
        EXPECT_EQ(look.Family, "DejaVu Sans");
        EXPECT_EQ(look.PointSize, 11);
        // The streamed style or colour names the failing row when a check fails.
        EXPECT_EQ(look.Bold, c.bold) << c.style;
        EXPECT_EQ(look.Italic, c.italic) << c.style;
        EXPECT_EQ(look.Underline, c.underline) << c.style;
        EXPECT_EQ(look.StrikeOut, c.strikeOut) << c.style;
        EXPECT_EQ(look.Red, c.red) << c.colour;
        EXPECT_EQ(look.Green, c.green) << c.colour;
        EXPECT_EQ(look.Blue, c.blue) << c.colour;
    }
}

// Settings 0 to 2 each map to their own action, while 3 and -1 fall back to PopupEditItem, the
// same as 0.
TEST(ListLook, DoubleClickActions) {
    const struct {
        int setting;
        const char* action;
    } cases[] = {{0, "PopupEditItem"},
                 {1, "PopupOpenItem"},
                 {2, "PopupPreviewItem"},
                 {3, "PopupEditItem"},
                 {-1, "PopupEditItem"}};
    for (const auto& c : cases) EXPECT_EQ(DblClickActionName(c.setting), c.action) << c.setting;
}

}  // namespace
