/*
 * Implements the list box over the platform "LISTBOX". The texts are kept in aItems and the
 * program's values in aValues_, and rows count from 1. Until a window exists, Select and
 * SetSelections only record nPending_ or aPendingSel_; Fill reloads the strings and then replays
 * those selections. Values come in through bSetGet via FromSetGet and SetValue, which find a
 * value's row, and go out in Change via GetValue. lMultiple switches every selection method
 * between one row and a set of rows.
 */
#include "classes/listbox.h"

#include "classes/list_items.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/gfx/case_fold.h"
#include "platform/gfx/utf8.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

TListBox& TListBox::New(NewArgs a, KvCallLine nCalledFrom) {
    KvScope scope("TListBox:New", nCalledFrom);
    // Example: nRow 2 and nCol 5 without lPixel give top 36 and left 30.
    const int row = a.nRow.value_or(0), col = a.nCol.value_or(0);
    lMultiple = a.lMultiple;
    lSort = a.lSort;
    bSetGet = std::move(a.bSetGet);
    bChange = std::move(a.bChange);
    bLDblClick = std::move(a.bLDblClick);
    bWhen = std::move(a.bWhen);
    bValid = std::move(a.bValid);
    // Items go in empty here and arrive through SetItems, so that sorting and value keeping apply.
    // FromSetGet comes last so the bound value can find its row.
    New(a.lPixel ? row : row * 18, a.lPixel ? col : col * 6, {}, std::move(a.oWnd),
        a.nWidth.value_or(100), a.nHeight.value_or(80), std::move(a.oFont));
    SetItems(std::move(a.aItems));
    FromSetGet();
    return *this;
}

TListBox& TListBox::ReDefine(Opt<std::uint64_t> nId_, Callback<Opt<Value>> bSetGet_,
                             ValueList aItems_, std::shared_ptr<TWindow> oParent,
                             Callback<> bChange_, Callback<int, int, int, TWindow&> bLDblClick_,
                             Callback<> bWhen_, Callback<TWindow&> bValid_) {
    if (!oParent) oParent = GETWNDDEFAULT();
    pf::register_text_controls();
    hWnd = 0;
    bSetGet = std::move(bSetGet_);
    bChange = std::move(bChange_);
    bLDblClick = std::move(bLDblClick_);
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    lDrag = false;
    lCaptured = false;
    aItems.clear();
    // Items given here are neither sorted nor sent to a window; Initiate fills the window when the
    // dialog starts.
    for (const Value& v : aItems_)
        aItems.push_back(CVALTOCHAR(v));
    aValues_ = std::move(aItems_);
    Redefine(nId_, std::move(oParent));
    return *this;
}

TListBox& TListBox::New(int nTop_, int nLeft_, std::vector<std::string> aItems_,
                        std::shared_ptr<TWindow> oParent, int nWidth_, int nHeight_,
                        std::shared_ptr<TFont> oFont_) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    aItems = std::move(aItems_);
    cCaption = "";
    nTop = nTop_;
    nLeft = nLeft_;
    // Example: nTop 36 with nHeight 80 gives nBottom 115 (inclusive).
    nBottom = nTop + nHeight_ - 1;
    nRight = nLeft + nWidth_ - 1;
    oWnd = oParent;
    oFont = oFont_ ? oFont_ : (oParent ? oParent->oFont : nullptr);
    // The style carries no sort flag, so the window keeps the order of aItems, on which row
    // numbers depend.
    nStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER |
             pf::list_box_style::notify | (lMultiple ? pf::list_box_style::extended_sel : 0);
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = false;
    lCaptured = false;
    SetColor(GETSYSCOLOR(8), GETSYSCOLOR(5));
    if (oParent && oParent->hWnd) {
        Create("LISTBOX");
        oParent->AddControl(Self());
        if (oFont) {
            std::shared_ptr<TFont> f = std::move(oFont);
            SetFont(f);
        }
        Fill();
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    return *this;
}

void TListBox::Fill() {
    if (!hWnd) return;
    pf::send_message(hWnd, pf::list_box_msg::reset_content, 0, 0);
    for (const std::string& item : aItems)
        pf::send_message(hWnd, pf::list_box_msg::add_string, 0,
                         reinterpret_cast<LParam>(item.c_str()));
    // A pending row of 0 means no selection, so nothing is selected.
    if (lMultiple)
        SetSelections(aPendingSel_);
    else if (nPending_ > 0)
        Select(nPending_);
}

void TListBox::FromSetGet() {
    if (bSetGet) SetValue(bSetGet(std::nullopt));
}

void TListBox::Add(const std::string& cItem) {
    // A text row: the items read back as texts from now on.
    const std::size_t at = list_items::insert_position(aItems, cItem, lSort);
    aItems.insert(aItems.begin() + static_cast<std::ptrdiff_t>(at), cItem);
    // The string is inserted at the same index as in aItems so that the window rows stay aligned
    // with it.
    if (hWnd)
        pf::send_message(hWnd, pf::list_box_msg::insert_string, at,
                         reinterpret_cast<LParam>(cItem.c_str()));
}

void TListBox::AddValue(const Value& xItem) {
    const std::size_t at = list_items::add_value(aItems, aValues_, xItem, lSort);
    if (hWnd)
        pf::send_message(hWnd, pf::list_box_msg::insert_string, at,
                         reinterpret_cast<LParam>(aItems[at].c_str()));
}

const std::vector<std::string>& TListBox::aProperties() const {
    // The list is built on the first call and shared by every TListBox, with aItems ahead of the
    // control's properties.
    static const std::vector<std::string> p = [this] {
        std::vector<std::string> names = {"aItems"};
        const auto& control = TControl::aProperties();
        names.insert(names.end(), control.begin(), control.end());
        return names;
    }();
    return p;
}

void TListBox::SetItems(std::vector<std::string> aNewItems) {
    // Sorted items go through the value path so that set_values sorts them. Unsorted texts are
    // taken as they are, and the old values are dropped.
    if (lSort) {
        SetItems(ValueList(aNewItems.begin(), aNewItems.end()));
        return;
    }
    aItems = std::move(aNewItems);
    aValues_.clear();
    Fill();
}

void TListBox::SetItems(ValueList aNewItems) {
    list_items::set_values(aItems, aValues_, std::move(aNewItems), lSort);
    Fill();
}

ValueList TListBox::aValues() const {
    return list_items::values(aItems, aValues_);
}

void TListBox::Select(int n) {
    if (lMultiple) {
        // In multiple mode Select(n) replaces the whole selection, and n of 0 or less clears it.
        SetSelections(n > 0 ? std::vector<int>{n} : std::vector<int>{});
        return;
    }
    nPending_ = n;
    // Rows are sent 0-based: Select(3) sends 2, and Select(0) sends -1.
    if (hWnd) pf::send_message(hWnd, pf::list_box_msg::set_cur_sel, static_cast<WParam>(n - 1), 0);
}

int TListBox::GetPos() const {
    if (lMultiple) {
        const std::vector<int> rows = aSelections();
        return rows.empty() ? 0 : rows.front();
    }
    if (!hWnd) return nPending_;
    return static_cast<int>(pf::send_message(hWnd, pf::list_box_msg::get_cur_sel, 0, 0)) + 1;
}

std::vector<int> TListBox::aSelections() const {
    if (!hWnd) {
        if (lMultiple) return aPendingSel_;
        return nPending_ > 0 ? std::vector<int>{nPending_} : std::vector<int>{};
    }
    std::vector<int> rows = pf::list_box_selections(hWnd);
    for (int& r : rows)
        ++r;
    return rows;
}

void TListBox::SetSelections(const std::vector<int>& aRows) {
    if (!lMultiple) {
        Select(aRows.empty() ? 0 : aRows.front());
        return;
    }
    aPendingSel_.clear();
    for (int r : aRows)
        if (r >= 1 && r <= Len()) aPendingSel_.push_back(r);
    std::sort(aPendingSel_.begin(), aPendingSel_.end());
    aPendingSel_.erase(std::unique(aPendingSel_.begin(), aPendingSel_.end()), aPendingSel_.end());
    if (!hWnd) return;
    pf::send_message(hWnd, pf::list_box_msg::set_sel, 0, static_cast<LParam>(-1));
    // Each kept row is sent 0-based with 1, after one message with 0 and -1.
    for (int r : aPendingSel_)
        pf::send_message(hWnd, pf::list_box_msg::set_sel, 1, static_cast<LParam>(r - 1));
}

Value TListBox::GetValue() const {
    const ValueList values = aValues();
    if (lMultiple) {
        ValueList chosen;
        for (int r : aSelections())
            chosen.push_back(values[static_cast<std::size_t>(r - 1)]);
        return Value(std::move(chosen));
    }
    const int n = GetPos();
    // No selection, or a row beyond the values, gives an empty Value.
    if (n < 1 || n > static_cast<int>(values.size())) return Value{};
    return values[static_cast<std::size_t>(n - 1)];
}

void TListBox::SetValue(const Value& xValue) {
    const ValueList values = aValues();
    auto find = [&](const Value& v) {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] == v) return static_cast<int>(i) + 1;
        return 0;
    };
    if (lMultiple) {
        std::vector<int> rows;
        if (xValue.IsList()) {
            for (const Value& v : xValue.AsList())
                if (const int r = find(v)) rows.push_back(r);
        } else if (const int r = find(xValue)) {
            rows.push_back(r);
        }
        SetSelections(rows);
        return;
    }
    // A value that is not found selects row 0.
    Select(find(xValue));
}

void TListBox::Change() {
    // The value is stored before bChange runs, so bChange sees it already stored.
    if (bSetGet) bSetGet(Opt<Value>(GetValue()));
    if (bChange) bChange();
}

void TListBox::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    if (hWnd) {
        const auto style = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_STYLE));
        // For template controls, lMultiple is taken from the window's style, with either selection
        // flag counting.
        lMultiple =
            (style & (pf::list_box_style::multiple_sel | pf::list_box_style::extended_sel)) != 0;
    }
    // Fill must come before FromSetGet, so that the bound value's row exists when it is selected.
    Fill();
    FromSetGet();
}

std::string TListBox::cToChar(Opt<std::string>) {
    pf::register_text_controls();
    return TControl::cToChar("LISTBOX");
}

} // namespace korvel
