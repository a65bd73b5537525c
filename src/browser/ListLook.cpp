/*
 * Unpacks stored list settings: ListLookOf splits the font style bits and the 0x00BBGGRR colour,
 * and DblClickActionName turns the double-click setting into an action name.
 */
#include "browser/ListLook.h"

#include "app/IniUnit.h"

namespace pellmora {

TListLook ListLookOf(const TIniConfig& config) {
    TListLook look;
    look.Family = config.List_Font_Name;
    look.PointSize = config.List_Font_Size;
    const int style = config.List_Font_Style;
    look.Bold = style & fsBold;
    look.Italic = style & fsItalic;
    look.Underline = style & fsUnderline;
    look.StrikeOut = style & fsStrikeOut;
    const int c = config.List_Font_Color;
    // A colour of 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
    look.Red = c & 0xFF;
    look.Green = (c >> 8) & 0xFF;
    look.Blue = (c >> 16) & 0xFF;
    return look;
}

QString DblClickActionName(int dblClickAction) {
    switch (dblClickAction) {
        case 1:
            return "PopupOpenItem";
        case 2:
            return "PopupPreviewItem";
        default:
            return "PopupEditItem";
    }
}

}  // namespace pellmora
