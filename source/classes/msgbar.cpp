/*
 * A status bar and its cells. TMsgBar::New places the bar along the bottom of the parent's client
 * area, creates its window and adds the optional keyboard, date and clock items; each of these
 * calls CheckTimer, which starts one shared timer. On every tick, TimerEval refreshes each timer
 * item through its bMsg and, while lCheckRes is on, writes memory and graphics-object figures into
 * the parent's title. Items are right-aligned in aItem order, and TMsgItem::nLeft computes each
 * cell's position from the bar's right edge. Paint draws the message and then each item, in the
 * classic look or in the 2007 look that stretches one shared picture. Fonts are shared by counting
 * shares in nCount, and End gives a share back.
 */
#include "classes/msgbar.h"

#include "classes/brush.h"
#include "classes/control.h"
#include "classes/font.h"
#include "classes/timer.h"
#include "function/errlog.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/window_system.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/msgbar.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel {

namespace pf = platform;

namespace {

// Virtual key codes toggled and read by the keyboard items.
constexpr int kVkNumLock = 144;
constexpr int kVkCapsLock = 20;
constexpr int kVkInsert = 45;
// System colour indices passed to GETSYSCOLOR.
constexpr int kButtonFace = 15;
constexpr int kButtonShadow = 16;

std::function<void()>& date_time_settings() {
    // The routine stays empty until KvSetDateTimeSettings installs one.
    static std::function<void()> fn;
    return fn;
}

std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // This is the reentrant POSIX form, which fills the caller's tm.
    localtime_r(&t, &tm);
    return tm;
}

std::string time_text() {
    const std::tm tm = local_now();
    char buf[16];
    // The buffer of 16 fits "HH:MM:SS", for example "09:05:03".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string date_text() {
    const std::tm tm = local_now();
    // tm counts years from 1900 and months from 0, so both are shifted to calendar values.
    return CVALTOCHAR(Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
}

std::string trimmed(const std::string& s) {
    // Only spaces are trimmed; a text made only of spaces gives "".
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A number grouped by thousands with commas ("1,234,567").
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    // The digits ahead of the first comma number digits.size() % 3. For 1234567 that is 1, so
    // commas go before indices 1 and 4, giving "1,234,567"; for 123456 it is 0, giving "123,456".
    const std::size_t lead = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i + 3 - lead) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Resident memory now and at its peak, in bytes (0 when the system does not say).
std::pair<std::uint64_t, std::uint64_t> memory_figures() {
    // When the file cannot be opened, the loop never runs and both figures stay 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    std::uint64_t used = 0, peak = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kb = 0;
        // The figures are in kB; a line without a number leaves kb at 0.
        fields >> key >> kb;
        if (key == "VmRSS:") used = kb * 1024;
        if (key == "VmHWM:") peak = kb * 1024;
    }
    // The peak is never reported below the current figure.
    return {used, std::max(used, peak)};
}

// The share of graphics objects still free, against the classic per-process limit of 10000.
int free_resources_percent() {
    const std::size_t live = pf::live_gdi_objects();
    // For example, 2500 live objects use 25 percent, which reports 75; 10000 or more report 0.
    return static_cast<int>(100 - std::min<std::size_t>(100, live * 100 / 10000));
}

// The text's lines as a tooltip wraps them, 254 characters to a line.
int tooltip_lines(const std::string& text) {
    int lines = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines += std::max<int>(1, static_cast<int>((line.size() + 253) / 254));
    return std::max(lines, 1);
}

Handle load_picture(const std::string& name) {
    if (name.empty()) return 0;
    std::error_code ec;
    // A file by that name is read first; otherwise the name is loaded as a resource. The
    // error_code form keeps a bad path from throwing.
    if (std::filesystem::is_regular_file(KvNativePath(name), ec)) return READBITMAP(0, name);
    return LOADBITMAP(0, name);
}

bool parent_maximised(const TMsgBar& bar) {
    // A bar without a parent is never treated as maximised.
    return bar.oWnd && ISZOOMED(bar.oWnd->hWnd);
}

// The 2007 bar picture, made on first use and kept for the process; made again when a new
// session of the windowing system started since.
Handle bar_picture_2007() {
    static Handle picture = 0;
    // An object type of None means the kept handle no longer names a live object, so the picture
    // is made again.
    if (picture == 0 || pf::object_type(picture) == pf::GdiType::None) {
        picture = MSGBAR2007();
        KVDELRESOURCE(picture); // kept like a stock object, not a leak
    }
    return picture;
}

void delete_handle(Handle& h) {
    // Zeroing the handle makes a second call do nothing.
    if (h) DELETEOBJECT(h);
    h = 0;
}

} // namespace

void KvSetDateTimeSettings(std::function<void()> fn) {
    date_time_settings() = std::move(fn);
}

void KvShowDateTimeSettings() {
    // Nothing happens until a routine has been installed.
    if (date_time_settings()) date_time_settings()();
}

std::string KvCheckResTitle(std::uint64_t nMemUsed, std::uint64_t nMemMax, int nResources,
                            const std::string& cRunningTime) {
    // For example, (1234567, 2000000, 75, "00:01:02") gives "(32 bits) MemUsed: 1,234,567 MemMax:
    // 2,000,000 Resources: 75% Running time: 00:01:02".
    return "(32 bits) MemUsed: " + grouped(nMemUsed) + " MemMax: " + grouped(nMemMax) +
           " Resources: " + std::to_string(nResources) + "%" + " Running time: " + cRunningTime;
}

// ---- TMsgItem --------------------------------------------------------------------------------

std::shared_ptr<TMsgItem> TMsgItem::New(const std::shared_ptr<TMsgBar>& oBar,
                                        const std::string& cText, Opt<int> nW,
                                        std::shared_ptr<TFont> oItemFont, const Value& nClrFore,
                                        Opt<Color> nClrBack, bool lAdd, Callback<int, int> bClick,
                                        const std::string& cBmp1, const std::string& cBmp2,
                                        Value cTip) {
    auto it = std::make_shared<TMsgItem>();
    it->oMsgBar = oBar;
    it->cMsg = cText;
    // The item keeps a share of its own, so that giving it back never ends the bar's.
    std::shared_ptr<TFont> font = oItemFont ? oItemFont : (oBar ? oBar->oFont : nullptr);
    // An absent count is taken as 0 before this share is added.
    if (font) font->nCount = font->nCount.value_or(0) + 1;
    it->oFont = std::move(font);
    it->bAction = std::move(bClick);
    it->lActive = it->lWasActive = true;
    it->lTimer = false;
    it->cToolTip = std::move(cTip);
    // A colour attribute text supplies both colours, and nClrBack is then ignored.
    if (nClrFore.IsText()) {
        it->nClrText = NGETFORERGB(nClrFore.AsText());
        it->nClrPane = NGETBACKRGB(nClrFore.AsText());
    } else {
        // Otherwise the text colour is the given number, then the bar's text colour, then 0. The
        // pane colour is nClrBack, then the bar's pane, then the button face.
        it->nClrText = nClrFore.IsNumber() ? static_cast<Color>(nClrFore.AsInt())
                                           : (oBar ? oBar->nClrText.value_or(0) : 0);
        it->nClrPane = nClrBack.value_or(oBar ? oBar->nClrPane.value_or(GETSYSCOLOR(kButtonFace))
                                              : GETSYSCOLOR(kButtonFace));
    }
    it->hBitmap1 = load_picture(cBmp1);
    it->hBitmap2 = load_picture(cBmp2);
    // Without an explicit width, the first picture whose size is known sets it to that width plus
    // 7, so a 16-pixel bitmap gives 23. Once nW is set, the second picture no longer changes it.
    for (Handle h : {it->hBitmap1, it->hBitmap2})
        if (h && !nW)
            if (std::optional<pf::BitmapInfo> info = pf::bitmap_info(h)) nW = info->width + 7;
    it->nWidth = nW.value_or(40);
    const bool tip =
        it->cToolTip.IsCallback() || (it->cToolTip.IsText() && !it->cToolTip.AsText().empty());
    // Any item with a tooltip blanks the bar's own tooltip text.
    if (tip && oBar) oBar->cToolTip = "";
    // Without lAdd, the caller must add the item to the bar.
    if (lAdd && oBar) oBar->AddItem(it);
    return it;
}

int TMsgItem::nLeft() const {
    const std::shared_ptr<TMsgBar> bar = Bar();
    if (!bar) return 0;
    // Cells are placed from the right. Starting at nRight - 13 (nRight - 3 when the bar is
    // unthemed and its parent maximised), the loop takes off the width plus 4 of every item after
    // this one. With nRight 500 and a last item 40 wide, that item's left is 487 - 38 = 449. An
    // item not in aItem has every item taken off.
    int x = bar->nRight - 13;
    if (!ISAPPTHEMED() && parent_maximised(*bar)) x = bar->nRight - 3;
    for (auto i = bar->aItem.rbegin(); i != bar->aItem.rend(); ++i) {
        if (i->get() == this) break;
        x -= (*i)->nWidth + 4;
    }
    return x - (nWidth - 2);
}

bool TMsgItem::IsOver(int nRow, int nCol) const {
    const int left = nLeft();
    // The cell responds from one pixel left of its edge to 7 pixels short of its right end, and
    // only below row 5.
    return nCol >= left - 1 && nCol <= left + nWidth - 7 && nRow > 5;
}

void TMsgItem::Click(int nRow, int nCol) {
    if (bAction) bAction(nRow, nCol);
}

void TMsgItem::SetText(const Value& xValue) {
    cMsg = CVALTOCHAR(xValue);
    // Setting the text repaints the cell at once.
    Paint();
}

void TMsgItem::SetFont(std::shared_ptr<TFont> oNewFont) {
    // The new share is counted before the old one is given back, so passing the current font again
    // leaves its count unchanged.
    if (oNewFont) oNewFont->nCount = oNewFont->nCount.value_or(0) + 1;
    std::shared_ptr<TFont> old = std::move(oFont);
    oFont = std::move(oNewFont);
    if (old) old->End();
}

void TMsgItem::Refresh() {
    if (!bMsg) return;
    const std::string text = CVALTOCHAR(bMsg());
    // A repaint happens only when the text or the active state differs from what the cell last
    // showed.
    if (text != cMsg || lActive != lWasActive) {
        cMsg = text;
        Paint();
        lWasActive = lActive;
    }
}

void TMsgItem::Paint() {
    const std::shared_ptr<TMsgBar> bar = Bar();
    // Without a bar, or when its window is missing or destroyed, nothing is drawn.
    if (!bar || !bar->hWnd || !ISWINDOW(bar->hWnd)) return;
    const int x = nLeft();
    const int h = bar->Height();
    const Handle dc = bar->GetDC();
    // In the 2007 look, the bar picture is redrawn under the cell. The first paint then copies
    // that background, starting 4 pixels left of the cell, into hBack, and every paint restores it
    // from there before drawing.
    if (bar->l2007) {
        bar->PaintBar(x, nWidth);
        const Handle mem = pf::create_compatible_dc(dc);
        if (!hBack) {
            hBack = pf::create_compatible_bitmap(dc, nWidth + 4, h);
            const Handle old = pf::select_object(mem, hBack);
            pf::bit_blt(mem, 0, 0, nWidth + 4, h, dc, x - 4, 0, pf::rop::src_copy);
            pf::select_object(mem, old);
        }
        const Handle old = pf::select_object(mem, hBack);
        pf::bit_blt(dc, x - 4, 0, nWidth + 4, h, mem, 0, 0, pf::rop::src_copy);
        pf::select_object(mem, old);
        pf::delete_dc(mem);
    }
    int w = 0;
    if (hBitmap1) {
        // When inactive, the cell shows the second picture, or the first one when there is no
        // second.
        const Handle picture = lActive ? hBitmap1 : (hBitmap2 ? hBitmap2 : hBitmap1);
        DRAWMASKED(dc, picture, 2, x + 1);
        // The picture's width shifts the classic text to the right of the picture.
        if (std::optional<pf::BitmapInfo> info = pf::bitmap_info(picture)) w = info->width;
    }
    const Color text_color = lActive ? nClrText : nClrDisabled.value_or(0);
    if (bar->l2007) {
        const std::string text = trimmed(cMsg);
        // The trimmed text is centred in the cell: its column is x - 1 + nWidth / 2 minus half the
        // text's width.
        bar->Say(h / 4 - 2, (x - 1) + nWidth / 2 - bar->GetWidth(text, oFont) / 2, text, text_color,
                 nClrPane, oFont, true, true);
        WNDBOXIN(dc, 2, x - 4, h - 2, x - 3);
    } else {
        DRAWMSGITEM(dc, cMsg, {5, x + w, h - 6, x + nWidth - 4}, text_color, nClrPane,
                    oFont ? oFont->hFont : 0);
        WNDBOXIN(dc, 0, x - 4, h - 1, x - 3);
        if (bar->lInset) WNDBOXIN(dc, 3, x + 1, h - 5, x + nWidth - 4);
    }
    bar->ReleaseDC();
    lWasActive = lActive; // what the cell shows now
}

void TMsgItem::End() {
    delete_handle(hBitmap1);
    delete_handle(hBitmap2);
    delete_handle(hBack);
    // The exchange clears the member before End, so calling End twice gives the font share back
    // only once.
    if (oFont) std::exchange(oFont, nullptr)->End();
}

// ---- TMsgBar ---------------------------------------------------------------------------------

TMsgBar& TMsgBar::New(std::shared_ptr<TWindow> oParent, const std::string& cPrompt, bool lCenter,
                      bool lClock, bool lDate, bool lKbd, Color nClrFore, Opt<Color> nClrBack,
                      std::shared_ptr<TFont> oBarFont, bool lInsetBoxes, bool lLook2007,
                      KvCallLine nCalledFrom) {
    KvScope scope("TMsgBar:New", nCalledFrom);
    nClrPane = nClrBack.value_or(GETSYSCOLOR(kButtonFace));
    nClrText = nClrFore;
    oWnd = oParent;
    cMsg = cMsgDef = cPrompt;
    nStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
    const TRect r = oParent ? oParent->GetCliRect() : TRect(0, 0, 0, 0);
    // The left border sits one pixel outside the client area, as Adjust's r.nLeft - 1 also puts
    // it.
    nLeft = -1;
    // The bar's height is the text height plus 8; with a text height of 16 the bar is 24 pixels
    // high and its top is 24 above the client bottom.
    nBarHeight = GETTEXTHEIGHT() + 8;
    nTop = r.nBottom - nBarHeight;
    nBottom = r.nBottom;
    // The same right edge as Adjust gives it: the bar's client area spans the parent's exactly,
    // its border just outside on both sides, so nothing moves at the first resize.
    nRight = r.nRight;
    lCentered = lCenter;
    lInset = lInsetBoxes;
    lValidating = false;
    aItem.clear();
    // The bar keeps a share of a font it is given; Default makes its own otherwise.
    if (oBarFont) oBarFont->nCount = oBarFont->nCount.value_or(0) + 1;
    KeepFont(std::move(oBarFont));
    lInfoRes = true;
    l2007 = lLook2007;
    lPainting = false;
    lPaint3L = true;
    Register();
    Create();
    // Without a window, the bar gets no default font, no items and no timer.
    if (!hWnd) return *this;
    Default();
    // The items are added in the order keyboard, date, clock, so the clock becomes the rightmost
    // cell.
    if (lKbd) KeybOn();
    if (lDate) DateOn();
    if (lClock) ClockOn();
    // The window's SetMsg, resize and controls' messages reach the bar through oMsgBar; a
    // caller that stores the bar there as well changes nothing.
    if (oParent) oParent->oMsgBar = SelfBar();
    return *this;
}

void TMsgBar::Default() {
    if (!oFont) KeepFont(TFont::New(GETSYSFONT(), 0, -8)); // the bar's one share
    // The font is sent to the window only when both the window and the font exist.
    if (hWnd && oFont) pf::send_message(hWnd, WM_SETFONT, oFont->hFont, 0);
    SetColor(nClrText, nClrPane);
}

void TMsgBar::AddItem(std::shared_ptr<TMsgItem> oItem) {
    // A null item is ignored; an appended item becomes the rightmost cell.
    if (!oItem) return;
    aItem.push_back(std::move(oItem));
    TWindow::Refresh();
}

void TMsgBar::InsItem(std::shared_ptr<TMsgItem> oItem, Opt<int> nAt) {
    // Positions are 1-based: 1 inserts at the front, which is the leftmost cell, and a position
    // past the end appends. An absent, zero or negative position does nothing.
    if (!oItem || !nAt || *nAt <= 0) return;
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(*nAt - 1), aItem.size());
    aItem.insert(aItem.begin() + static_cast<std::ptrdiff_t>(at), std::move(oItem));
    TWindow::Refresh();
}

void TMsgBar::DelItem(const std::shared_ptr<TMsgItem>& oItem) {
    auto it = std::find(aItem.begin(), aItem.end(), oItem);
    if (it != aItem.end()) aItem.erase(it);
    // The hovered index is cleared when it now points past the end of the list.
    if (nItem > static_cast<int>(aItem.size())) nItem = 0;
    TWindow::Refresh();
}

void TMsgBar::Adjust() {
    if (!oWnd) return;
    const TRect r = oWnd->GetCliRect();
    // This gives the same geometry as New: the client bottom, one pixel left of the client area,
    // and its right edge.
    SetCoors(TRect(r.nBottom - nBarHeight, r.nLeft - 1, r.nBottom, r.nRight));
}

std::shared_ptr<TMsgItem> TMsgBar::BuiltIn(const std::string& cText, Callback<int, int> bClick) {
    // The width is the text's width plus 12. New does not add the item, so AddItem does it here.
    auto item = TMsgItem::New(SelfBar(), cText, GetWidth(cText) + 12, nullptr, {}, std::nullopt,
                              false, std::move(bClick));
    AddItem(item);
    return item;
}

void TMsgBar::ClockOn() {
    if (!oClock) {
        // The item is made once; calling ClockOn again only makes sure the timer runs.
        oClock = BuiltIn(time_text(), [](int, int) { KvShowDateTimeSettings(); });
        oClock->lTimer = true;
        oClock->bMsg = [] { return time_text(); };
    }
    CheckTimer();
}

void TMsgBar::DateOn() {
    if (!oDate) {
        oDate = BuiltIn(date_text(), [](int, int) { KvShowDateTimeSettings(); });
        oDate->lTimer = true;
        oDate->bMsg = [] { return date_text(); };
    }
    CheckTimer();
}

void TMsgBar::KeybOn() {
    const auto key_item = [this](std::shared_ptr<TMsgItem>& member, const std::string& text,
                                 int vk) {
        if (member) return;
        member = BuiltIn(text, {});
        TMsgItem* item = member.get(); // the item's own callbacks: they live as long as it
        // A click toggles the key; Refresh then calls bMsg, which rereads the state and repaints
        // the cell if it changed.
        item->bAction = [item, vk](int, int) {
            KEYTOGGLE(vk);
            item->Refresh();
        };
        item->lTimer = true;
        item->nClrDisabled = GETSYSCOLOR(kButtonShadow);
        // The cell starts out showing the key's current state.
        item->lActive = GETKEYTOGGLE(vk);
        item->bMsg = [item, vk, text] {
            item->lActive = GETKEYTOGGLE(vk);
            return text;
        };
    };
    key_item(oKeyNum, "Num", kVkNumLock);
    key_item(oKeyCaps, "Caps", kVkCapsLock);
    key_item(oKeyIns, "Ins", kVkInsert);
    CheckTimer();
}

void TMsgBar::ClockOff() {
    if (oClock) {
        DelItem(oClock);
        // DelItem only takes the item out; End then gives back its pictures and font share.
        std::exchange(oClock, nullptr)->End();
    }
    // The bar is refreshed even when the item was not on.
    TWindow::Refresh();
}

void TMsgBar::DateOff() {
    if (oDate) {
        DelItem(oDate);
        std::exchange(oDate, nullptr)->End();
    }
    TWindow::Refresh();
}

void TMsgBar::KeybOff() {
    for (std::shared_ptr<TMsgItem>* member : {&oKeyNum, &oKeyCaps, &oKeyIns}) {
        if (!*member) continue;
        DelItem(*member);
        std::exchange(*member, nullptr)->End();
    }
    TWindow::Refresh();
}

void TMsgBar::CheckTimer() {
    // One timer serves the whole bar; the Off methods leave it running, and only Destroy ends it.
    if (oTimer) return;
    // The weak reference keeps the timer from holding the bar alive, and makes a tick after the
    // bar is gone do nothing.
    std::weak_ptr<TMsgBar> weak = SelfBar();
    oTimer = TTimer::New(
        400,
        [weak] {
            if (auto bar = weak.lock()) bar->TimerEval();
        },
        Self());
    oTimer->Activate();
}

void TMsgBar::TimerEval() {
    const auto items = aItem; // a refresh may change the list
    for (const auto& item : items)
        if (item && item->lTimer) item->Refresh();
    const std::shared_ptr<TWindow> parent = oWnd;
    // While the check is on, the title is rewritten on every tick. Once it is turned off, the
    // saved title is put back once and then forgotten.
    if (lCheckRes) {
        const auto [used, peak] = memory_figures();
        if (parent)
            parent->SetText(KvCheckResTitle(used, peak, free_resources_percent(), TIMEFROMSTART()));
    } else if (cSavedTitle) {
        if (parent) parent->SetText(*cSavedTitle);
        cSavedTitle.reset();
    }
}

void TMsgBar::SetMsg(Opt<std::string> cText, bool) {
    // An absent message is treated as empty.
    if (!cMsg) cMsg = "";
    const std::string text = cText.value_or("");
    // The 2007 look always redraws the whole bar, even when the text is unchanged.
    if (l2007) {
        cMsg = text;
        TWindow::Refresh();
        return;
    }
    if (text == *cMsg) return; // the text shown already: nothing is drawn
    cMsg = text;
    if (!hWnd) return;
    const Handle dc = GetDC();
    // The message is limited to the space left of the first item, or is given 0 when there are no
    // items.
    MSGPAINT(hWnd, *cMsg, cMsgDef, false, lCentered, aItem.empty() ? 0 : aItem.front()->nLeft(),
             nClrText.value_or(0), nClrPane, oFont ? oFont->hFont : 0, lInset, dc);
    if (lPaint3L) MSGPAINT3L(hWnd, nClrPane, dc);
    ReleaseDC();
}

HResult TMsgBar::MouseMove(int nRow, int nCol, int nFlags) {
    // The first item under the mouse that has an action wins. A change of item closes the old
    // tooltip so that the new item's tip can appear.
    for (std::size_t i = 0; i < aItem.size(); ++i) {
        const auto& item = aItem[i];
        if (!item || !item->bAction || !item->IsOver(nRow, nCol)) continue;
        TCursor::New("HAND")->Show();
        if (nItem != static_cast<int>(i) + 1) {
            nItem = static_cast<int>(i) + 1;
            DestroyToolTip();
        }
        CheckToolTip();
        return LResult{0};
    }
    // Off every action item, the tooltip is closed, nItem is cleared and the base class handles
    // the move.
    DestroyToolTip();
    nItem = 0;
    return TWindow::MouseMove(nRow, nCol, nFlags);
}

HResult TMsgBar::LButtonDown(int nRow, int nCol, int) {
    // Only the first item under the click runs; an item without an action does nothing. The result
    // is always 0.
    const auto items = aItem;
    for (const auto& item : items)
        if (item && item->IsOver(nRow, nCol)) {
            item->Click(nRow, nCol);
            break;
        }
    return LResult{0};
}

HResult TMsgBar::LDblClick(int nRow, int nCol, int nFlags) {
    // The check toggles only while lInfoRes or lCheckRes is on. The title is saved when turning on
    // and none is held yet; TimerEval restores it.
    if (lInfoRes || lCheckRes) {
        // The title the figures replace; one saved title at a time, so that turning the check
        // on again before the timer put it back keeps the program's own title.
        const std::shared_ptr<TWindow> parent = oWnd;
        if (!lCheckRes && !cSavedTitle && parent) cSavedTitle = parent->GetText();
        lCheckRes = !lCheckRes;
    }
    return TWindow::LDblClick(nRow, nCol, nFlags);
}

void TMsgBar::ShowToolTip(Opt<int>, Opt<int>, Value) {
    if (nItem <= 0 || nItem > static_cast<int>(aItem.size())) return;
    const auto& item = aItem[static_cast<std::size_t>(nItem - 1)];
    Value tip = item->cToolTip;
    // A callback tip is evaluated with an empty argument.
    if (tip.IsCallback()) tip = tip.Eval({});
    const std::string text = tip.IsText() ? tip.AsText() : CVALTOCHAR(tip);
    if (text.empty()) return;
    cToolTip = text;
    // The tip opens above the bar, lines times 14 plus 2 pixels up (2 lines give -30), at the
    // item's left edge.
    TWindow::ShowToolTip(-(tooltip_lines(text) * 14) - 2, item->nLeft());
}

HResult TMsgBar::Paint() {
    const DispBracket bracket = DispBegin();
    // On an exception, lPainting is reset and the bracket is closed before rethrowing, just as on
    // the normal path.
    try {
        const Handle dc = hDC.value_or(0);
        if (l2007) {
            PaintBar(0, TWindow::nWidth());
            // An empty message shows the default prompt instead.
            const std::string text = cMsg && !cMsg->empty() ? *cMsg : cMsgDef;
            int col = 4;
            if (lCentered) {
                // Centring uses the span before the first item: with a first item at 400 and a
                // text 100 wide, col is 150. The text is measured with the parent's font.
                const int span = aItem.empty() ? TWindow::nWidth() : aItem.front()->nLeft();
                const std::shared_ptr<TWindow> parent = oWnd;
                col = span / 2 - GetWidth(text, parent ? parent->oFont : nullptr) / 2;
            }
            Say(nBarHeight / 4 - 2, col, text, nClrText, nClrPane, oFont, true, true);
            // While lPainting is up, the items' calls to PaintBar return at once, so the picture
            // just drawn is not drawn again for each cell.
            lPainting = true;
            // The items are painted from a copy of the list.
            for (const auto& item : std::vector(aItem))
                item->Paint();
            lPainting = false;
            if (bPainted) bPainted(dc, cPS.value_or(std::string()), *this);
        } else {
            if (oBrush) FILLRECT(dc, GETCLIENTRECT(hWnd), oBrush->hBrush);
            MSGPAINT(hWnd, cMsg.value_or(""), cMsgDef, true, lCentered,
                     aItem.empty() ? 0 : aItem.front()->nLeft(), nClrText.value_or(0), nClrPane,
                     oFont ? oFont->hFont : 0, lInset, dc);
            for (const auto& item : std::vector(aItem))
                item->Paint();
            if (lPaint3L) MSGPAINT3L(hWnd, nClrPane, dc);
        }
    } catch (...) {
        lPainting = false;
        DispEnd(bracket);
        throw;
    }
    DispEnd(bracket);
    return LResult{0};
}

void TMsgBar::PaintBar(int nFrom, Opt<int> nW) {
    // Nothing is drawn during a full paint, in the classic look, or without a window.
    if (lPainting || !l2007 || !hWnd) return;
    const Handle picture = bar_picture_2007();
    if (!picture) return;
    const Handle dc = GetDC();
    const Handle mem = pf::create_compatible_dc(dc);
    const Handle old = pf::select_object(mem, picture);
    // The whole picture is stretched over nW pixels from nFrom (the full width by default) and
    // over the bar's height.
    pf::stretch_blt(dc, nFrom, 0, nW.value_or(TWindow::nWidth()), nBarHeight, mem, 0, 0,
                    kMsgBar2007Width, kMsgBar2007Height, pf::rop::src_copy);
    pf::select_object(mem, old);
    pf::delete_dc(mem);
    ReleaseDC();
}

HResult TMsgBar::Display() {
    PaintWithinBeginEnd();
    return LResult{0};
}

HResult TMsgBar::EraseBkGnd(Handle) {
    // Answering 1 reports the background as erased; Paint covers the whole bar.
    return LResult{1};
}

HResult TMsgBar::Destroy() {
    // Without a window, nothing is ended and the result is empty.
    if (hWnd == 0) return std::nullopt;
    // The items are ended but stay in aItem.
    for (const auto& item : aItem)
        if (item) item->End();
    if (oTimer) std::exchange(oTimer, nullptr)->End();
    return TWindow::Destroy();
}

} // namespace korvel
