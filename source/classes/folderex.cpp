// TFolderEx: construction, geometry (positions, order, showing and hiding tabs), the tabs'
// bitmaps and the mouse. Its painting is in folderex_paint.cpp.
#include "classes/folderex.h"

#include "classes/brush.h"
#include "classes/font.h"
#include "classes/menu.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cctype>

namespace korvel {

namespace pf = platform;

namespace {

// Turns a list into one optional int per element and keeps every position, so a non-number element
// becomes an empty slot and index i-1 still belongs to tab i. An absent or empty list gives an
// empty vector.
std::vector<Opt<int>> int_list(const Value& v) {
    std::vector<Opt<int>> out;
    for (const Value& e : v.AsList())
        out.push_back(e.IsNumber() ? Opt<int>(static_cast<int>(e.AsInt())) : std::nullopt);
    return out;
}

} // namespace

// ---- construction --------------------------------------------------------------------------

GradientDesc TFolderEx::DefaultGradient(int nLayout, int nState) {
    // Layouts 1 and 2 take each state's bands in one order, and all other layouts take the same
    // bands reversed. For state 0 near, the 0.25 band comes first and the 0.75 band second. For
    // state 0 otherwise, the 0.75 band leads.
    const bool near = nLayout == 1 || nLayout == 2;
    // States: 0 selected, 1 unselected, 2 over unselected, 3 over selected, 4 disabled.
    switch (nState) {
    // Each GradientDesc is a list of bands whose fractions add up to 1 (0.25 + 0.75, 0.5 + 0.5, or
    // a single 1).
    case 0:
        return near ? GradientDesc{{0.25, 0x00D7FF, 0x00ADCD}, {0.75, 0xFFFFFF, 0xFFFFFF}}
                    : GradientDesc{{0.75, 0xFFFFFF, 0xFFFFFF}, {0.25, 0x00D7FF, 0x00ADCD}};
    // The unselected look is the same for every layout, so it needs no near/far choice.
    case 1:
        return {{0.5, 0xFFFFFF, 0xF0F0F0}, {0.5, 0xF0F0F0, 0xC8C8C8}};
    case 2:
        return near ? GradientDesc{{0.25, 0xED9564, 0xED9564}, {0.75, 0xFFFFFF, 0xC8C8C8}}
                    : GradientDesc{{0.75, 0xFFFFFF, 0xC8C8C8}, {0.25, 0xED9564, 0xED9564}};
    // Over-selected mirrors its two half bands between the sides rather than moving a narrow band.
    case 3:
        return near ? GradientDesc{{0.5, 0xC8C8C8, 0xF0F0F0}, {0.5, 0xF0F0F0, 0xFFFFFF}}
                    : GradientDesc{{0.5, 0xFFFFFF, 0xF0F0F0}, {0.5, 0xF0F0F0, 0xC8C8C8}};
    // State 4 (disabled) and any other number fall here: one band that fills the whole tab, with
    // its two colours swapped between the sides.
    default:
        return near ? GradientDesc{{1, 0xD3D3D3, 0xBEBEBE}} : GradientDesc{{1, 0xBEBEBE, 0xD3D3D3}};
    }
}

// Every absent argument falls back to the default for the current nLayOut, so nLayOut must already
// be set. TakeScalars and SetLayOut both set it first. A call with no arguments resets all five
// gradients, including any the program gave earlier.
void TFolderEx::SetDefColors(Opt<GradientDesc> aSel, Opt<GradientDesc> aUnsel,
                             Opt<GradientDesc> aOverUnsel, Opt<GradientDesc> aOver,
                             Opt<GradientDesc> aDis) {
    aGradSel = aSel ? *aSel : DefaultGradient(nLayOut, 0);
    aGradUnsel = aUnsel ? *aUnsel : DefaultGradient(nLayOut, 1);
    aGradOverUnsel = aOverUnsel ? *aOverUnsel : DefaultGradient(nLayOut, 2);
    aGradOver = aOver ? *aOver : DefaultGradient(nLayOut, 3);
    aGradDis = aDis ? *aDis : DefaultGradient(nLayOut, 4);
}

// Vertical layouts (2 and 4) need a turned copy of the stock font, built from its face and size.
// All other layouts use the stock font itself.
void TFolderEx::MakeFont(KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:MakeFont", nCalledFrom);
    // The else branch wraps this stock object directly as the folder's font.
    const Handle gui = GETSTOCKOBJECT(17);
    if (nLayOut == 2 || nLayOut == 4) {
        std::optional<FontInfo> info = GETFONTINFO(gui);
        // If the stock font's details cannot be read, these fixed values are used. The height is
        // negated when it is passed on to TFont::New.
        const FontInfo fi = info.value_or(FontInfo{11, 0, false, "Tahoma"});
        // The prompts of a vertical strip read upwards (LEFT) or downwards (RIGHT).
        KeepFont(TFont::New(fi.cFaceName, fi.nWidth, -fi.nHeight, false, false,
                            nLayOut == 2 ? 900 : -900));
    } else {
        // Flat layouts keep the stock object wrapped as is.
        KeepFont(TFont::Wrap(gui));
    }
}

// aPrompts is cleared before anything else, so a refused call leaves the folder with no tabs. New
// and Redefine then return at once without setting anything more.
bool TFolderEx::TakePrompts(Value aPrompts_) {
    // An absent argument gets three placeholder prompts, and each listed element is taken as text.
    // Only a given but empty list reaches the error.
    aPrompts_ = CHECKARRAY(aPrompts_);
    aPrompts.clear();
    if (aPrompts_.IsAbsent())
        aPrompts = {"One", "Two", "Three"};
    else
        for (const Value& p : aPrompts_.AsList())
            aPrompts.push_back(p.AsText());
    if (!aPrompts.empty()) return true;
    // A folder without tabs has nothing to show and no page to select: it is refused.
    KvRaise(6,
            "\r\nClass: TFOLDEREX\r\nCaption: \r\nSystem Error: a folder needs at least one tab");
    return false;
}

// Must run after TakePrompts, because the selected tab is clamped to the tab count. It also clears
// every hover and capture field and the lWorking guard, so a redefined folder starts with no lit
// tab.
void TFolderEx::TakeScalars(Opt<int> nFolderHeight_, Opt<int> nRound_, bool lAdjust_,
                            Opt<int> nSeparator_, Opt<int> nOption_, bool lStretch_,
                            const Opt<std::string>& cLayout, Opt<int> nBright_) {
    lCaptured = false;
    // TabCount is at least 1 here because TakePrompts refused an empty list, so the range is never
    // empty. With 3 tabs: a 7 becomes 3, a 0 becomes 1, and absent gives 1.
    nOption = std::clamp(nOption_.value_or(1), 1, TabCount());
    nFolderHeight = nFolderHeight_.value_or(25);
    nSeparator = nSeparator_.value_or(3);
    nRound = nRound_.value_or(3);
    lStretch = lStretch_;
    lAdjust = lAdjust_;
    nBright = nBright_.value_or(0);
    nOver = nLastOver = nOverBmp = nBmpTopMargin = 0;
    lWorking = false;
    // The layout name defaults to "TOP" and is stored as its numeric code. SetDefColors comes last
    // because the default gradients depend on that code.
    nLayOut = static_cast<int>(layout_from_name(cLayout.value_or("TOP")));
    SetDefColors();
}

// Sizes every per-tab vector to TabCount and starts all tabs visible and enabled. It installs
// default colour callbacks, then loads the bitmaps. It relies on nLayOut and nBright from
// TakeScalars, for the font and the bright images.
void TFolderEx::TakeTabs(Value aBitmaps_, Value aHelps_, Value aAlign_,
                         Callback<TFolderEx&, int> bClrTabs_, Callback<TFolderEx&, int> bClrText_,
                         Callback<int, int, TFolderEx&> bAction_,
                         std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup_,
                         Callback<TFolderEx&, int, int> bBmpAction_) {
    const auto n = static_cast<std::size_t>(TabCount());
    aVisible.assign(n, true);
    aEnable.assign(n, true);
    // The geometry is emptied until CalPos runs. ChangeOrder does nothing while it has no rows.
    oGeometry = {};
    MakeFont();
    oBrush = TBrush::New(std::nullopt, 0xFFFFFF);
    // Without a program callback, tab colours come from SetFldColors for the tab being drawn.
    bClrTabs =
        bClrTabs_
            ? std::move(bClrTabs_)
            : Callback<TFolderEx&, int>([](TFolderEx& f, int tab) { return SetFldColors(f, tab); });
    // The default text colour is a fixed colour for an enabled tab and a system colour for a
    // disabled one. Tabs are numbered from 1, hence tab - 1.
    bClrText =
        bClrText_ ? std::move(bClrText_) : Callback<TFolderEx&, int>([](TFolderEx& f, int tab) {
            return f.aEnable[static_cast<std::size_t>(tab - 1)] ? Color{0x8B4215} : GETSYSCOLOR(17);
        });
    // Both lists may be shorter than the tab count or hold gaps. MakePage checks aHelps' size
    // before reading it.
    aAlign = int_list(CHECKARRAY(aAlign_));
    aHelps = int_list(CHECKARRAY(aHelps_));
    bAction = std::move(bAction_);
    bPopup = std::move(bPopup_);
    bBmpAction = std::move(bBmpAction_);
    // One empty page slot per tab. MakePage fills them, and a tab whose slot stays null simply has
    // no page.
    aDialogs.assign(n, nullptr);
    // Bitmaps come last so that their entries cover TabCount, and so their bright copies use the
    // nBright set by TakeScalars.
    LoadBitmaps(aBitmaps_);
}

// i counts from 1. The page is a TDialog whose owner is the folder itself and whose font is the
// folder's parent's font.
void TFolderEx::MakePage(int i, const Value& cResName, int nPageHeight, int nPageWidth) {
    const std::shared_ptr<TWindow> parent = oWnd.lock();
    // Inside a dialog the page is created without WS_CLIPCHILDREN. Elsewhere it clips its
    // children.
    const bool in_dialog = parent && parent->IsKindOf("TDIALOG");
    auto page = std::make_shared<TDialog>();
    // The size test guards index i-1. With two help ids and tab 3, the page gets no help id.
    const Opt<int> help = static_cast<std::size_t>(i) <= aHelps.size()
                              ? aHelps[static_cast<std::size_t>(i - 1)]
                              : std::nullopt;
    // A page named by a resource takes its size and style from there; the others are built
    // here, as child windows.
    const bool pixels = cResName.IsAbsent();
    page->New(pixels ? Opt<int>(0) : std::nullopt, pixels ? Opt<int>(1) : std::nullopt,
              pixels ? Opt<int>(nPageHeight) : std::nullopt,
              pixels ? Opt<int>(nPageWidth) : std::nullopt, std::nullopt, cResName, std::nullopt,
              false, WS_CHILD | (in_dialog ? 0u : WS_CLIPCHILDREN), std::nullopt, std::nullopt,
              oBrush, Self(), pixels, nullptr, parent ? parent->oFont : nullptr, help);
    // Pages are named Page1, Page2 and so on. They start hidden and transparent; Default later
    // shows only the selected one.
    page->cVarName = "Page" + std::to_string(i);
    page->lVisible = false;
    page->lTransparent = true;
    aDialogs[static_cast<std::size_t>(i - 1)] = page;
}

// Hands each field to the positional New in its order, so both forms behave alike.
TFolderEx& TFolderEx::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nRow, a.nCol, a.nWidth, a.nHeight, std::move(a.oWnd), std::move(a.aBitmaps),
               a.lPixel, a.lDesign, std::move(a.aPrompts), a.nFolderHeight, std::move(a.aHelps),
               a.nRound, std::move(a.bAction), std::move(a.bClrTabs), std::move(a.bClrText),
               std::move(a.aAlign), a.lAdjust, a.nSeparator, a.nOption, std::move(a.bPopup),
               a.lStretch, a.cLayout, std::move(a.bBmpAction), a.nBright, nCalledFrom);
}

// Order matters. The prompts fix the tab count before the scalars clamp nOption. The window is
// created before the tabs and pages are set up. Pages need the brush that TakeTabs makes.
TFolderEx& TFolderEx::New(Opt<int> nRow, Opt<int> nCol, Opt<int> nWidth_, Opt<int> nHeight_,
                          std::shared_ptr<TWindow> oParent, Value aBitmaps_, bool lPixel,
                          bool lDesign, Value aPrompts_, Opt<int> nFolderHeight_, Value aHelps_,
                          Opt<int> nRound_, Callback<int, int, TFolderEx&> bAction_,
                          Callback<TFolderEx&, int> bClrTabs_, Callback<TFolderEx&, int> bClrText_,
                          Value aAlign_, bool lAdjust_, Opt<int> nSeparator_, Opt<int> nOption_,
                          std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup_,
                          bool lStretch_, Opt<std::string> cLayout,
                          Callback<TFolderEx&, int, int> bBmpAction_, Opt<int> nBright_,
                          KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:New", nCalledFrom);
    // With no parent given, the current default window becomes the parent.
    if (!oParent) oParent = GETWNDDEFAULT();
    if (!TakePrompts(std::move(aPrompts_))) return *this;
    const int n = TabCount();
    const int width = nWidth_.value_or(300), height = nHeight_.value_or(200);
    nStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    nId = static_cast<std::uint64_t>(GetNewId());
    oWnd = oParent;
    // Without lPixel, rows and columns are text cells of 15 by 6 pixels. For example, row 2 and
    // column 5 give nTop 30 and nLeft 30.
    nTop = lPixel ? nRow.value_or(0) : nRow.value_or(0) * 15;
    nLeft = lPixel ? nCol.value_or(0) : nCol.value_or(0) * 6;
    // Right and bottom are inclusive. A width of 300 at left 30 gives nRight 329, which ReSize
    // keeps by subtracting 1 from the window's edges.
    nRight = nLeft + width - 1;
    nBottom = nTop + height - 1;
    lDrag = lDesign;
    TakeScalars(nFolderHeight_, nRound_, lAdjust_, nSeparator_, nOption_, lStretch_, cLayout,
                nBright_);

    Register();
    // With a live parent window the folder is created now and added as a control. Otherwise it is
    // handed to the parent through DefControl instead of being created.
    if (oParent && oParent->hWnd) {
        Create();
        oParent->AddControl(Self());
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (lDesign) CheckDots();

    TakeTabs(std::move(aBitmaps_), std::move(aHelps_), std::move(aAlign_), std::move(bClrTabs_),
             std::move(bClrText_), std::move(bAction_), std::move(bPopup_), std::move(bBmpAction_));
    // One pixel-built page per tab, each sized to the whole folder for now. Default moves and
    // resizes them under the tab strip.
    for (int i = 1; i <= n; ++i)
        MakePage(i, Value{}, height, width);
    // The rounded region and the layout need a window, so both are skipped when the parent has
    // none yet.
    if (hWnd) UpdateRegion();
    if (oParent && oParent->hWnd) Default();
    if (lDesign) CheckDots();
    // Building the pages can change the default window, so it is set back to the folder's parent.
    SETWNDDEFAULT(oParent);
    return *this;
}

// Follows New's order for prompts and scalars but sets no position and creates no window. The
// folder is only handed to the parent through DefControl. Initiate later sets its style, region
// and layout once a window handle is bound.
TFolderEx&
TFolderEx::Redefine(Opt<std::uint64_t> nId_, std::shared_ptr<TWindow> oParent, Value aResNames,
                    Value aBitmaps_, Value aPrompts_, Opt<int> nFolderHeight_, Value aHelps_,
                    Opt<int> nRound_, Callback<int, int, TFolderEx&> bAction_,
                    Callback<TFolderEx&, int> bClrTabs_, Callback<TFolderEx&, int> bClrText_,
                    Value aAlign_, bool lAdjust_, Opt<int> nSeparator_, Opt<int> nOption_,
                    std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup_, bool lStretch_,
                    Opt<std::string> cLayout, Callback<TFolderEx&, int, int> bBmpAction_,
                    Opt<int> nBright_, KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:Redefine", nCalledFrom);
    if (!oParent) oParent = GETWNDDEFAULT();
    if (!TakePrompts(std::move(aPrompts_))) return *this;
    nId = nId_;
    oWnd = oParent;
    lDrag = false;
    TakeScalars(nFolderHeight_, nRound_, lAdjust_, nSeparator_, nOption_, lStretch_, cLayout,
                nBright_);
    Register();
    // The font of a vertical strip is the turned one here too, as SetLayOut makes it: the
    // prompts of LEFT and RIGHT tabs are placed for turned text and would be cut off flat.
    TakeTabs(std::move(aBitmaps_), std::move(aHelps_), std::move(aAlign_), std::move(bClrTabs_),
             std::move(bClrText_), std::move(bAction_), std::move(bPopup_), std::move(bBmpAction_));
    // One page per resource name; a tab has no page to spare, so names beyond the last tab make
    // none. An absent name makes a page built here (there are no dialog resources to name on
    // every system); its size is settled when the folder is completed.
    const ValueList names = CHECKARRAY(std::move(aResNames)).AsList();
    // Both limits apply. Five names with three tabs make pages 1 to 3. Two names with three tabs
    // leave tab 3's slot null.
    for (std::size_t i = 1; i <= names.size() && static_cast<int>(i) <= TabCount(); ++i)
        MakePage(static_cast<int>(i), names[i - 1], 0, 0);
    // The pages made themselves the default parent while being built, as in New.
    SETWNDDEFAULT(oParent);
    if (oParent) oParent->DefControl(Self());
    return *this;
}

// Whatever style the window came with is replaced by child, visible and clip-children before the
// region and the layout are made.
void TFolderEx::Initiate(Handle hDlg) {
    KvScope scope("TFolderEx:Initiate");
    TControl::Initiate(scope.At(hDlg)); // overridden: it takes no place of its call
    pf::set_window_long(hWnd, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    UpdateRegion();
    Default();
}

// The strip is laid out on the live window when there is one, on the members before.
FolderBox TFolderEx::Box() const {
    return {nWidth(), nHeight(), nFolderHeight};
}

TabStates TFolderEx::States() const {
    return {aVisible, aEnable, nOption};
}

// Does nothing until a window exists. It lays out the strip, activates every page at the page
// rectangle, hides all of them, shows the selected one, and then runs ReSize.
void TFolderEx::Default() {
    if (!hWnd) return;
    // With lAdjust set, the folder becomes its parent's oClient.
    if (lAdjust && oWnd) oWnd->oClient = Self();
    // The row count is read before CalPos replaces oGeometry, so default_page_rect sees both the
    // old count and the new layout.
    const int rows_before = static_cast<int>(oGeometry.aOrder.size());
    CalPos();
    const std::optional<PagePlacement> r = default_page_rect(oGeometry, Box(), rows_before);
    for (const auto& page : aDialogs) {
        // With no page rectangle, no page is activated at all.
        if (!page || !r) continue;
        const int top = r->top, left = r->left;
        // Each page is activated modeless and not centred, keeping its own click, move and paint
        // callbacks. Its init step moves it to the captured top-left corner, and its validation
        // callback returns false.
        page->Activate(
            page->bLClicked, page->bMoved, page->bPainted, false, [](TWindow&) { return false; },
            false, [top, left](TWindow& self) { self.TWindow::Move(top, left); }, page->bRClicked);
        // Every page is sized to the rectangle and hidden first, so that only the selected page is
        // visible afterwards.
        if (page->hWnd) {
            WNDSETSIZE(page->hWnd, r->width, r->height);
            page->Hide();
        }
    }
    if (ValidTab(nOption))
        if (const auto& page = aDialogs[static_cast<std::size_t>(nOption - 1)]; page && page->hWnd)
            page->Show();
    ReSize();
}

// ---- geometry ------------------------------------------------------------------------------

void TFolderEx::CalPos() {
    // lWorking guards against re-entry. ReSize and ChangeOrder also return early while it is set,
    // because a layout is half built then.
    if (lWorking) return;
    lWorking = true;
    TabLayoutInput in;
    in.box = Box();
    in.nLayOut = layout_from_code(nLayOut);
    in.nSeparator = nSeparator;
    in.lStretch = lStretch;
    // Text is measured with the folder's font in a memory device context.
    const Handle dc = pf::create_compatible_dc(0);
    const Handle old = oFont ? pf::select_object(dc, oFont->hFont) : 0;
    for (int i = 1; i <= TabCount(); ++i) {
        TabMeasure m;
        pf::Size size;
        pf::get_text_extent(dc, aPrompts[static_cast<std::size_t>(i - 1)], &size);
        m.text_extent = size.width;
        // Only a handle that really is a GDI bitmap adds its size. Any other handle counts as no
        // bitmap.
        const TabBitmap& b = aBitmaps[static_cast<std::size_t>(i - 1)];
        if (b.hBitmap && pf::object_type(b.hBitmap) == pf::GdiType::Bitmap) {
            m.bmp_width = b.nWidth;
            m.bmp_height = b.nHeight;
        }
        // Hidden tabs are still measured and passed on, each with its visible flag.
        m.visible = aVisible[static_cast<std::size_t>(i - 1)];
        in.tabs.push_back(m);
    }
    if (old) pf::select_object(dc, old);
    pf::delete_dc(dc);
    oGeometry = CALPOSITION(in);
    lWorking = false;
}

// Does nothing during a layout or before CalPos has produced rows. Every existing page is moved to
// the same rectangle, and CoorsUpdate brings its stored coordinates in line with the move.
void TFolderEx::ChangeOrder() {
    if (lWorking || !oGeometry.has_rows()) return;
    const std::optional<PageRect> rect = change_order(oGeometry, nOption, Box());
    if (rect) {
        for (const auto& page : aDialogs) {
            if (!page || !page->hWnd) continue;
            const PagePlacement p = page_placement(*rect);
            MOVEWINDOW(page->hWnd, p.top, p.left, p.width, p.height, true);
            page->CoorsUpdate();
        }
    }
    // The tabs may have moved under a pointer that stays still: what is under it now is lit.
    HoverFromPointer();
    Refresh();
}

// The code is normalised through layout_from_code. The font is rebuilt because vertical layouts
// need turned text. Absent gradients fall back to the new layout's defaults, replacing any given
// earlier. The strip is then recalculated and the pages placed.
void TFolderEx::SetLayOut(int nLayout, Opt<GradientDesc> aSel, Opt<GradientDesc> aUnsel,
                          Opt<GradientDesc> aOverUnsel, Opt<GradientDesc> aOver,
                          Opt<GradientDesc> aDis, KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:SetLayOut", nCalledFrom);
    nLayOut = static_cast<int>(layout_from_code(nLayout));
    DropFont();
    MakeFont();
    SetDefColors(std::move(aSel), std::move(aUnsel), std::move(aOverUnsel), std::move(aOver),
                 std::move(aDis));
    CalPos();
    ChangeOrder();
}

HResult TFolderEx::ReSize(Opt<int> nSizeType, Opt<int> nW, Opt<int> nH) {
    // The window's edges are exclusive, and the members are inclusive. A right edge of 330 becomes
    // nRight 329.
    const RectList r = GETCOORS(hWnd);
    if (lWorking) return std::nullopt;
    nTop = r[0];
    nLeft = r[1];
    nBottom = r[2] - 1;
    nRight = r[3] - 1;
    CalPos();
    UpdateRegion();
    ChangeOrder();
    return TWindow::ReSize(nSizeType, nW, nH);
}

// can_select_tab refuses tabs it rejects. The old page is hidden before the new one is shown and
// focused. bAction then receives the new tab and the old one, in that order.
void TFolderEx::SetOption(int n) {
    if (!can_select_tab(States(), n)) return;
    const int old = nOption;
    nOption = n;
    if (const auto& page = aDialogs[static_cast<std::size_t>(old - 1)]; page && page->hWnd)
        page->Hide();
    if (const auto& page = aDialogs[static_cast<std::size_t>(n - 1)]; page && page->hWnd) {
        page->Show();
        page->SetFocus();
    }
    if (bAction) bAction(n, old, *this);
    ChangeOrder();
}

// The states are captured before the tab is hidden, so option_after_hide sees where the selection
// was. SetOption runs only when a new tab is found.
void TFolderEx::HideTab(int n) {
    if (!can_hide_tab(States(), n)) return;
    const TabStates before = States();
    aVisible[static_cast<std::size_t>(n - 1)] = false;
    CalPos();
    // The selection moves to the nearest tab that is both visible and enabled.
    if (std::optional<int> next = option_after_hide(before, n)) SetOption(*next);
    ChangeOrder();
    Refresh();
}

// Showing a tab does not change the selection.
void TFolderEx::ShowTab(int n) {
    if (!can_show_tab(States(), n)) return;
    aVisible[static_cast<std::size_t>(n - 1)] = true;
    CalPos();
    ChangeOrder();
    Refresh();
}

// Defaults to the selected tab. Its page is disabled too, but the selection stays on it.
void TFolderEx::DisableTab(Opt<int> n_) {
    const int n = n_.value_or(nOption);
    if (!can_set_tab_enabled(States(), n, TabEnable::Disabled)) return;
    aEnable[static_cast<std::size_t>(n - 1)] = false;
    if (const auto& page = aDialogs[static_cast<std::size_t>(n - 1)]) page->Disable();
    Refresh();
}

// Defaults to the selected tab, and its page is enabled together with it.
void TFolderEx::EnableTab(Opt<int> n_) {
    const int n = n_.value_or(nOption);
    if (!can_set_tab_enabled(States(), n, TabEnable::Enabled)) return;
    aEnable[static_cast<std::size_t>(n - 1)] = true;
    if (const auto& page = aDialogs[static_cast<std::size_t>(n - 1)]) page->Enable();
    Refresh();
}

// A negative character is refused before it is converted to char32_t, where it would become a very
// large code point.
Handle TFolderEx::GetHotPos(int nChar, Handle) {
    if (nChar < 0) return 0;
    return static_cast<Handle>(hot_pos(States(), aPrompts, static_cast<char32_t>(nChar)));
}

int TFolderEx::GetAlign(int n) const {
    return tab_align(aAlign, n);
}

// An invalid tab number gives no position.
std::optional<BmpPos> TFolderEx::GetBmpPos(int n) const {
    if (!ValidTab(n)) return std::nullopt;
    const TabBitmap& b = aBitmaps[static_cast<std::size_t>(n - 1)];
    return bitmap_pos(oGeometry, n, nFolderHeight, b.nWidth, b.nHeight, GetAlign(n));
}

// Null when the selected tab has no page, as after Redefine with fewer names than tabs.
std::shared_ptr<TWindow> TFolderEx::CurrentPage() {
    if (!ValidTab(nOption)) return nullptr;
    return aDialogs[static_cast<std::size_t>(nOption - 1)];
}

// ---- bitmaps -------------------------------------------------------------------------------

void TFolderEx::DeleteBitmaps() {
    // A handle shared between tabs is deleted once.
    std::vector<Handle> done;
    // Records each handle deleted so far. A bitmap shared by tabs, or a bright image that is the
    // same handle as its bitmap, is deleted only once.
    auto drop = [&](Handle h) {
        if (!h || std::find(done.begin(), done.end(), h) != done.end()) return;
        done.push_back(h);
        DELETEOBJECT(h);
    };
    for (const TabBitmap& b : aBitmaps)
        drop(b.hBitmap);
    for (Handle h : aBrightBmp)
        drop(h);
}

// A shorter source list is padded with absent entries up to TabCount, and a longer list is kept
// whole. Old handles are deleted before the vectors are cleared, so none are left behind.
void TFolderEx::LoadBitmaps(Value aSources, KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:LoadBitmaps", nCalledFrom);
    aSources = CHECKARRAY(aSources);
    ValueList sources = aSources.AsList();
    if (static_cast<int>(sources.size()) < TabCount())
        sources.resize(static_cast<std::size_t>(TabCount()));
    aAlphaLevel.clear();
    aHasAlpha.clear();
    DeleteBitmaps();
    aBitmaps.clear();
    aBrightBmp.clear();
    for (const Value& source : sources) {
        // An absent source gives handle 0, sizes of 0 and no bright image.
        const Handle h = source.IsAbsent() ? 0 : FNADDBITMAP(source);
        const bool alpha = h && HASALPHA(h);
        aHasAlpha.push_back(alpha);
        aAlphaLevel.push_back(255);
        aBitmaps.push_back({h, h ? NBMPWIDTH(h) : 0, h ? NBMPHEIGHT(h) : 0});
        // The bright copy uses nBright here. SetBitmap uses a fixed 40 instead.
        aBrightBmp.push_back(h ? BRIGHTIMG(0, h, nBright, alpha) : 0);
    }
    // Every tab has an entry, even when more sources than tabs were given.
    while (static_cast<int>(aBitmaps.size()) < TabCount()) {
        aHasAlpha.push_back(false);
        aAlphaLevel.push_back(255);
        aBitmaps.push_back({});
        aBrightBmp.push_back(0);
    }
}

// Defaults to the selected tab and ignores invalid numbers. The bright image is deleted only when
// it differs from the bitmap, so a shared handle is not deleted twice. The tab's alpha level is
// kept as it was.
void TFolderEx::SetBitmap(const Value& xSource, Opt<int> n_, KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:SetBitmap", nCalledFrom);
    const int n = n_.value_or(nOption);
    if (!ValidTab(n)) return;
    const auto i = static_cast<std::size_t>(n - 1);
    const Handle old = aBitmaps[i].hBitmap, old_bright = aBrightBmp[i];
    if (old) DELETEOBJECT(old);
    if (old_bright && old_bright != old) DELETEOBJECT(old_bright);
    const Handle h = FNADDBITMAP(xSource);
    aBitmaps[i] = {h, h ? NBMPWIDTH(h) : 0, h ? NBMPHEIGHT(h) : 0};
    aHasAlpha[i] = h && HASALPHA(h);
    aBrightBmp[i] = h ? BRIGHTIMG(0, h, 40, aHasAlpha[i]) : 0;
}

// The previous bright image is deleted only when it is not the tab's bitmap itself.
void TFolderEx::SetBrightBmp(const Value& xSource, Opt<int> n_, KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:SetBrightBmp", nCalledFrom);
    const int n = n_.value_or(nOption);
    if (!ValidTab(n)) return;
    const auto i = static_cast<std::size_t>(n - 1);
    if (aBrightBmp[i] && aBrightBmp[i] != aBitmaps[i].hBitmap) DELETEOBJECT(aBrightBmp[i]);
    aBrightBmp[i] = FNADDBITMAP(xSource);
}

// Stores the level without checking its range. It returns the level, or nothing for an invalid
// tab.
Opt<int> TFolderEx::SetAlphaLevel(int n, int nLevel) {
    if (!ValidTab(n)) return std::nullopt;
    aAlphaLevel[static_cast<std::size_t>(n - 1)] = nLevel;
    return nLevel;
}

// The region covers the client rectangle with corners rounded by nRound in both directions.
void TFolderEx::UpdateRegion() {
    if (!hWnd) return;
    const RectList c = GETCLIENTRECT(hWnd);
    const Handle rgn = CREATEROUNDRECTRGN(c, nRound, nRound);
    SETWINDOWRGN(hWnd, rgn);
}

// Frees the bitmaps and drops the folder's references to its pages before the base destroy runs.
HResult TFolderEx::Destroy() {
    DeleteBitmaps();
    aBitmaps.clear();
    aBrightBmp.clear();
    aDialogs.clear();
    return TControl::Destroy();
}

// ---- mouse ---------------------------------------------------------------------------------

HResult TFolderEx::HandleEvent(Msg nMsg, WParam w, LParam l) {
    // The leave message is handled here, with its parameter split into row (high word) and column
    // (low word). All other messages go to TControl.
    const auto lp = static_cast<std::uint64_t>(l);
    if (nMsg == WM_MOUSELEAVE) return MouseLeave(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    return TControl::HandleEvent(nMsg, w, l);
}

// Returns the 1-based tab under the point, or 0 for none.
int TFolderEx::MouseHover(int nRow, int nCol) const {
    // Hidden tabs never match: they are not in the strip.
    return tab_at_point(oGeometry, aVisible, nFolderHeight, nRow, nCol);
}

// nOverBmp equals nOver only when the point lies on that tab's bitmap, and is 0 otherwise.
void TFolderEx::HoverAt(int nRow, int nCol) {
    nOver = MouseHover(nRow, nCol);
    nOverBmp = 0;
    if (nOver) {
        const TabBitmap& b = aBitmaps[static_cast<std::size_t>(nOver - 1)];
        if (b.hBitmap && pf::object_type(b.hBitmap) == pf::GdiType::Bitmap &&
            point_on_bitmap(oGeometry, nOver, nFolderHeight, b.nWidth, b.nHeight, GetAlign(nOver),
                            nRow, nCol))
            nOverBmp = nOver;
    }
}

void TFolderEx::HoverFromPointer() {
    nOver = nOverBmp = 0;
    if (!hWnd) return;
    const pf::Point screen = pf::cursor_pos();
    // Only where the folder itself is under the pointer: not over a page, another window or a
    // menu that covers it.
    if (pf::window_from_point(screen) != hWnd) return;
    const pf::Point at = pf::screen_to_client(hWnd, screen);
    HoverAt(at.y, at.x);
    // No move may come before the pointer leaves: the leave must be reported all the same.
    if (nOver) TRACKMOUSEEVENT(hWnd, 2);
}

// The previous hover values are kept so that RefreshHover can repaint only what changed. Leave
// tracking is requested again on every move.
HResult TFolderEx::MouseMove(int nRow, int nCol, int nFlags) {
    const int old_over = nOver, old_over_bmp = nOverBmp;
    HoverAt(nRow, nCol);
    RefreshHover(old_over, old_over_bmp);
    TRACKMOUSEEVENT(hWnd, 2);
    return TControl::MouseMove(nRow, nCol, nFlags);
}

HResult TFolderEx::MouseLeave(int, int, int) {
    // Nothing is under the pointer any more: neither a tab nor a tab's bitmap stays lit.
    const int old_over = nOver, old_over_bmp = nOverBmp;
    nOver = 0;
    nOverBmp = 0;
    RefreshHover(old_over, old_over_bmp);
    return std::nullopt;
}

// In design mode the click goes to TControl instead of selecting a tab. A click outside every tab
// is ignored.
HResult TFolderEx::LButtonDown(int nRow, int nCol, int nFlags) {
    if (lDrag.value_or(false)) return TControl::LButtonDown(nRow, nCol, nFlags);
    const int n = MouseHover(nRow, nCol);
    if (n == 0) return std::nullopt;
    // The bitmap test is made at the click itself, not taken from the last move.
    const TabBitmap& b = aBitmaps[static_cast<std::size_t>(n - 1)];
    const bool on_bitmap =
        b.hBitmap && pf::object_type(b.hBitmap) == pf::GdiType::Bitmap &&
        point_on_bitmap(oGeometry, n, nFolderHeight, b.nWidth, b.nHeight, GetAlign(n), nRow, nCol);
    if (on_bitmap && bBmpAction) {
        // The callback may hide the tab, end the folder or its window: keep it alive meanwhile.
        std::shared_ptr<TWindow> keep = Self();
        bBmpAction(*this, n, nOption);
        return std::nullopt;
    }
    // Clicking the already selected tab changes nothing.
    if (n != nOption) {
        nLastOver = n;
        SetOption(n);
        ChangeOrder();
    }
    return std::nullopt;
}

// The menu is built afresh for each click by bPopup. A null menu shows nothing. Otherwise it opens
// at the click point with the folder as its owner, while a kept reference holds the folder alive.
HResult TFolderEx::RButtonDown(int nRow, int nCol, int) {
    const int n = MouseHover(nRow, nCol);
    if (!bPopup || n <= 0) return std::nullopt;
    std::shared_ptr<TWindow> keep = Self();
    if (std::shared_ptr<TMenu> m = bPopup(*this, n)) m->Activate(nRow, nCol, Self());
    return std::nullopt;
}

} // namespace korvel
