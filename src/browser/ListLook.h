#pragma once

#include <QString>

namespace pellmora {

class TIniConfig;

// The main list's font and text colour as the configuration stores them.
struct TListLook {
    QString Family;
    int PointSize = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

// List_Font_Style is a set of FontStyle bits; List_Font_Color a Windows colour value,
// 0x00BBGGRR.
TListLook ListLookOf(const TIniConfig& config);

// The list menu's action that a double click or Enter runs for DblClickAction:
// 1 opens, 2 previews, anything else edits.
QString DblClickActionName(int dblClickAction);

}  // namespace pellmora
