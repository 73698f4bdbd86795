// Owner-drawn menu entries: the classic look (system colours, picture cell, etched grayed text)
// and the 2007 look (a grey picture column, orange gradient highlight, blue gradient menu bar),
// the measuring of entries, and the helpers that read the measure and draw records.
//
// The records travel by address, as the measure-item and draw-item messages carry them (the
// platform's MeasureItemInfo and DrawItemInfo). A null address makes every function answer its
// empty result without drawing.
#pragma once

#include "base/types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

// Owner-draw record values.
constexpr std::uint32_t ODT_MENU = 1;
constexpr std::uint32_t ODA_DRAWENTIRE = 1;
constexpr std::uint32_t ODA_SELECT = 2;
constexpr std::uint32_t ODA_FOCUS = 4;
constexpr std::uint32_t ODS_SELECTED = 0x0001;
constexpr std::uint32_t ODS_GRAYED = 0x0002;
constexpr std::uint32_t ODS_DISABLED = 0x0004;
constexpr std::uint32_t ODS_CHECKED = 0x0008;

// Draws an entry in the classic look. True after drawing; false for a focus-change action;
// absent for any other action. hMenuBar is the window's menu bar (0 when none).
std::optional<bool> MENUDRAWITEM(LParam pDrawItem, const std::string& cText, Handle hMenuBar,
                                 Handle hBitmap, Handle hWnd);
// Draws an entry in the 2007 look; the same arguments and answers.
std::optional<bool> MENUDRAW2007(LParam pDrawItem, const std::string& cText, Handle hMenuBar,
                                 Handle hBitmap, Handle hWnd);
// Writes the entry's size: the width (absent counts as 0), and 10 pixels of height for a
// separator, else the menu bar height.
void MENUMEASUREITEM(LParam pMeasure, std::optional<double> nWidth, bool lSeparator);
// Marks every top-level entry of the menu owner-drawn (those that are not yet), with the menu's
// handle as item data; the entries keep their text. Answers the number of entries.
int MITEMS2007(Handle hMenu);
std::uint32_t GETMEAITEM(LParam pMeasure);
std::uint32_t GETDRAWITEM(LParam pDrawItem);
// The menu that holds the drawn entry.
Handle GETDRAWMENU(LParam pDrawItem);
// True when the measure or draw record is for a menu entry.
bool ISMENUITEM(LParam pRecord);
bool ISSEPARATOR(LParam pDrawItem);
bool ISMISEPARATOR(LParam pMeasure);
// The drawn entry's stored text, at most 99 characters.
std::string MISTEXT(LParam pDrawItem);

// The 2007 check-mark picture (20 x 20), made on first use and kept for the whole run.
Handle KvMenuCheck2007();

} // namespace korvel
