#include "classes/listbox.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

namespace korvel {

namespace pf = platform;

TListBox& TListBox::New(int nTop_, int nLeft_, std::vector<std::string> aItems_,
                        std::shared_ptr<TWindow> oParent, int nWidth_, int nHeight_,
                        std::shared_ptr<TFont> oFont_) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    aItems = std::move(aItems_);
    cCaption = "";
    nTop = nTop_;
    nLeft = nLeft_;
    nBottom = nTop + nHeight_ - 1;
    nRight = nLeft + nWidth_ - 1;
    oWnd = oParent;
    oFont = oFont_ ? oFont_ : (oParent ? oParent->oFont : nullptr);
    nStyle =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER | pf::list_box_style::notify;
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
    if (nPending_ > 0) Select(nPending_);
}

void TListBox::Add(const std::string& cItem) {
    aItems.push_back(cItem);
    if (hWnd)
        pf::send_message(hWnd, pf::list_box_msg::add_string, 0,
                         reinterpret_cast<LParam>(cItem.c_str()));
}

const std::vector<std::string>& TListBox::aProperties() const {
    static const std::vector<std::string> p = [this] {
        std::vector<std::string> names = {"aItems"};
        const auto& control = TControl::aProperties();
        names.insert(names.end(), control.begin(), control.end());
        return names;
    }();
    return p;
}

void TListBox::SetItems(std::vector<std::string> aNewItems) {
    aItems = std::move(aNewItems);
    aValues_.clear();
    Fill();
}

void TListBox::SetItems(ValueList aNewItems) {
    aItems.clear();
    for (const Value& v : aNewItems)
        aItems.push_back(CVALTOCHAR(v));
    aValues_ = std::move(aNewItems);
    Fill();
}

ValueList TListBox::aValues() const {
    bool same = aValues_.size() == aItems.size();
    for (std::size_t i = 0; same && i < aItems.size(); ++i)
        same = CVALTOCHAR(aValues_[i]) == aItems[i];
    if (same) return aValues_;
    ValueList texts;
    for (const std::string& s : aItems)
        texts.emplace_back(s);
    return texts;
}

void TListBox::Select(int n) {
    nPending_ = n;
    if (hWnd) pf::send_message(hWnd, pf::list_box_msg::set_cur_sel, static_cast<WParam>(n - 1), 0);
}

int TListBox::GetPos() const {
    if (!hWnd) return nPending_;
    return static_cast<int>(pf::send_message(hWnd, pf::list_box_msg::get_cur_sel, 0, 0)) + 1;
}

void TListBox::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    Fill();
}

std::string TListBox::cToChar(Opt<std::string>) {
    pf::register_text_controls();
    return TControl::cToChar("LISTBOX");
}

} // namespace korvel
