/*
 * Builds and drives the combo box. New sets the callbacks and items and either creates the window
 * at once or defers it through the parent's DefControl; ReDefine prepares a template control that
 * Initiate binds later. Items are held twice, as display texts in aItems and as the original
 * values in aValues_, in the same order, and Fill copies aItems into the window. The selection is
 * mirrored in nPending_, and an editable box's unmatched text in cPendingText_, so Select, GetPos
 * and GetText work before the window exists and Fill reapplies them. An edit in the field posts
 * one UM_CHANGE; its Change stores GetValue through bSetGet and then runs bChange.
 */
#include "classes/combobox.h"

#include "classes/list_items.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/combo_box.h"
#include "platform/gfx/case_fold.h"
#include "platform/gfx/utf8.h"
#include "platform/list_box.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

TComboBox& TComboBox::New(NewArgs a, KvCallLine nCalledFrom) {
    KvScope scope("TComboBox:New", nCalledFrom);
    // The text control classes are registered before anything creates or serialises a combo box;
    // ReDefine and cToChar do the same.
    pf::register_text_controls();
    std::shared_ptr<TWindow> oParent = a.oWnd ? std::move(a.oWnd) : GETWNDDEFAULT();
    const int row = a.nRow.value_or(0), col = a.nCol.value_or(0);
    lEditable = a.lEditable;
    lSort = a.lSort;
    bSetGet = std::move(a.bSetGet);
    bChange = std::move(a.bChange);
    bWhen = std::move(a.bWhen);
    bValid = std::move(a.bValid);
    cCaption = "";
    nTop = a.lPixel ? row : row * 18;
    nLeft = a.lPixel ? col : col * 6;
    // Bottom and right are inclusive, hence the -1. Row 1 and column 2 with the default 120 pixels
    // give top 18, bottom 137, left 12 and right 131.
    nBottom = nTop + a.nHeight.value_or(120) - 1;
    nRight = nLeft + a.nWidth.value_or(120) - 1;
    oWnd = oParent;
    oFont = a.oFont ? std::move(a.oFont) : (oParent ? oParent->oFont : nullptr);
    // An editable box uses the drop-down style, whose field takes typing; otherwise it uses the
    // drop-down list. Initiate recomputes lEditable from the style for template controls.
    nStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
             (lEditable ? pf::combo_box_style::drop_down : pf::combo_box_style::drop_down_list);
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = false;
    lCaptured = false;
    SetColor(GETSYSCOLOR(8), GETSYSCOLOR(5));
    if (oParent && oParent->hWnd) {
        Create("COMBOBOX");
        oParent->AddControl(Self());
        // The font is moved into a local, so SetFont receives it while oFont is empty.
        if (oFont) {
            std::shared_ptr<TFont> f = std::move(oFont);
            SetFont(f);
        }
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    // Items are set after creation so Fill can load an existing window. Without a window, Fill
    // returns early and Initiate fills it later.
    SetItems(std::move(a.aItems));
    // The current value is read through bSetGet and selected once the items are in place.
    FromSetGet();
    return *this;
}

TComboBox& TComboBox::ReDefine(Opt<std::uint64_t> nId_, Callback<Opt<Value>> bSetGet_,
                               ValueList aItems_, std::shared_ptr<TWindow> oParent,
                               Callback<> bChange_, Callback<> bWhen_, Callback<TWindow&> bValid_) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    hWnd = 0;
    bSetGet = std::move(bSetGet_);
    bChange = std::move(bChange_);
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    lDrag = false;
    lCaptured = false;
    // aItems is rebuilt as the texts of the values, and aValues_ keeps the originals in the same
    // order. No sorting is applied here, unlike SetItems.
    aItems.clear();
    for (const Value& v : aItems_)
        aItems.push_back(CVALTOCHAR(v));
    aValues_ = std::move(aItems_);
    // Registers the control under the template id with the parent, which binds it in Initiate.
    Redefine(nId_, std::move(oParent));
    return *this;
}

const std::vector<std::string>& TComboBox::aProperties() const {
    // Built once and shared by every combo box; the qualified call reaches TControl's own list.
    static const std::vector<std::string> p = [this] {
        std::vector<std::string> names = {"aItems"};
        const auto& control = TControl::aProperties();
        names.insert(names.end(), control.begin(), control.end());
        return names;
    }();
    return p;
}

void TComboBox::Fill() {
    if (!hWnd) return;
    // The window is reset and then filled in aItems order, so row k of the window is aItems[k-1].
    // A pending selection takes precedence over pending field text.
    pf::send_message(hWnd, pf::combo_box_msg::reset_content, 0, 0);
    for (const std::string& item : aItems)
        pf::send_message(hWnd, pf::combo_box_msg::add_string, 0,
                         reinterpret_cast<LParam>(item.c_str()));
    if (nPending_ > 0)
        Select(nPending_);
    else if (lEditable && !cPendingText_.empty())
        pf::set_window_text(pf::combo_box_edit(hWnd), cPendingText_);
}

void TComboBox::FromSetGet() {
    // Calling bSetGet with no value reads the variable.
    if (bSetGet) SetValue(bSetGet(std::nullopt));
}

void TComboBox::Add(const Value& xItem) {
    // add_value answers the index where the item landed, taking lSort into account. Inserting at
    // that same index keeps the window's rows in step with aItems.
    const std::size_t at = list_items::add_value(aItems, aValues_, xItem, lSort);
    if (hWnd)
        pf::send_message(hWnd, pf::combo_box_msg::insert_string, at,
                         reinterpret_cast<LParam>(aItems[at].c_str()));
}

void TComboBox::SetItems(ValueList aNewItems) {
    list_items::set_values(aItems, aValues_, std::move(aNewItems), lSort);
    Fill();
}

void TComboBox::SetItems(std::vector<std::string> aNewItems) {
    SetItems(ValueList(aNewItems.begin(), aNewItems.end()));
}

ValueList TComboBox::aValues() const {
    return list_items::values(aItems, aValues_);
}

void TComboBox::Select(int n) {
    nPending_ = n;
    // The 1-based row becomes the window's 0-based index: row 3 sends 2, and 0 sends n-1, the
    // index for no selection. nPending_ remembers the row for Fill and for GetPos without a
    // window.
    if (hWnd) pf::send_message(hWnd, pf::combo_box_msg::set_cur_sel, static_cast<WParam>(n - 1), 0);
}

int TComboBox::GetPos() const {
    if (!hWnd) return nPending_;
    // No selection gives 0 after the +1.
    return static_cast<int>(pf::send_message(hWnd, pf::combo_box_msg::get_cur_sel, 0, 0)) + 1;
}

std::string TComboBox::GetText() const {
    if (!hWnd) {
        // Without a window, the answer is the pending row's text when that row is in range, and
        // otherwise the pending field text.
        if (nPending_ > 0 && nPending_ <= Len())
            return aItems[static_cast<std::size_t>(nPending_ - 1)];
        return cPendingText_;
    }
    return pf::window_text(hWnd);
}

Value TComboBox::GetValue() const {
    const ValueList values = aValues();
    if (lEditable) {
        // The field's text names an item exactly: that item's value.
        const std::string text = GetText();
        // The first item whose text matches exactly (case-sensitive) gives the value; otherwise
        // the raw text becomes the value.
        for (std::size_t i = 0; i < aItems.size(); ++i)
            if (aItems[i] == text) return values[i];
        return Value(text);
    }
    const int n = GetPos();
    // An out-of-range or empty position yields an empty Value.
    if (n < 1 || n > static_cast<int>(values.size())) return Value{};
    return values[static_cast<std::size_t>(n - 1)];
}

void TComboBox::SetValue(const Value& xValue) {
    const ValueList values = aValues();
    // Values are compared in order, so among duplicates the first equal value is selected.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == xValue) {
            cPendingText_.clear();
            Select(static_cast<int>(i) + 1);
            return;
        }
    // With no match the selection is cleared. An editable box still shows any value that is not
    // absent as its text.
    Select(0);
    if (lEditable && !xValue.IsAbsent()) {
        cPendingText_ = CVALTOCHAR(xValue);
        if (hWnd) pf::set_window_text(hWnd, cPendingText_);
    }
}

void TComboBox::ShowDropDown(bool lShow) {
    if (hWnd) pf::send_message(hWnd, pf::combo_box_msg::show_drop_down, lShow ? 1 : 0, 0);
}

bool TComboBox::IsDropped() const {
    return hWnd && pf::send_message(hWnd, pf::combo_box_msg::get_dropped_state, 0, 0) != 0;
}

void TComboBox::Change() {
    // The flag is cleared first, so the next edit notice posts a fresh UM_CHANGE.
    lChangePending = false;
    // The value is stored before bChange runs, so bChange sees the new variable.
    if (bSetGet) bSetGet(Opt<Value>(GetValue()));
    if (bChange) bChange();
}

void TComboBox::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    if (hWnd) {
        const auto style = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_STYLE));
        // Only the low two style bits are compared; any style other than drop-down list counts as
        // editable.
        lEditable = (style & 0x3) != pf::combo_box_style::drop_down_list;
    }
    // Items must be in the window before FromSetGet selects the value in it.
    Fill();
    FromSetGet();
}

// Edit notices from the field arriving while a UM_CHANGE is still pending post nothing more, so
// one edit gives one Change. Posting lets the combo box finish completing the text first. Both
// paths still pass the message to TControl.
HResult TComboBox::HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) {
    // The field's text changed: the value follows once the combo box has completed the text,
    // one change for the notices of one edit.
    if (nMsg == WM_COMMAND && hWnd && static_cast<Handle>(nLParam) == pf::combo_box_edit(hWnd) &&
        HIWORD(nWParam) == pf::edit_notify::change) {
        if (!lChangePending) {
            lChangePending = true;
            pf::post_message(hWnd, UM_CHANGE, 0, 0);
        }
        return TControl::HandleEvent(nMsg, nWParam, nLParam);
    }
    return TControl::HandleEvent(nMsg, nWParam, nLParam);
}

std::string TComboBox::cToChar(Opt<std::string>) {
    // Registered so the "COMBOBOX" class is known before the template item is built.
    pf::register_text_controls();
    return TControl::cToChar("COMBOBOX");
}

} // namespace korvel
