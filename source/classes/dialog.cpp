/*
 * Builds in-memory dialog templates, runs modal and modeless dialogs through the platform dialog
 * manager, and implements the TDialog window class on top of both. Activate turns the object into
 * a template (CDLG2CHR's header plus each control's own cToChar) and hands it to DIALOGBOXINDIRECT
 * or CREATEDLGINDIRECT. Those routines make the object reachable from the dialog procedure before
 * the window exists: a modal dialog is pushed onto the shared modal stack and bound to its handle
 * on the first message, and a modeless one sits in `creating` only while creation runs. The dialog
 * manager's initialisation message reaches Initiate through HandleEvent, which sets fonts and
 * transparency, initiates the controls and places the window. Exceptions from handlers are
 * reported and never retried.
 */
#include "classes/dialog.h"

#include "classes/brush.h"
#include "classes/font.h"
#include "classes/icon.h"
#include "classes/menu.h"
#include "function/alert.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/dialog.h"
#include "platform/gfx/case_fold.h"
#include "platform/gfx/utf8.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"
#include "winapi/template_bytes.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace korvel {

namespace pf = platform;

namespace {

// How much of the text fits in `bytes` bytes without cutting a character.
std::size_t utf8_cut(const std::string& text, std::size_t bytes) {
    // When the whole text fits, it is returned without scanning.
    if (bytes >= text.size()) return text.size();
    // `end` is always a character start; the loop stops at the first character start beyond
    // `bytes`. For "aéb" (1 + 2 + 1 bytes) and bytes = 2, the starts 1 and then 3 are seen, so 1
    // is returned and the two-byte character is not split.
    std::size_t end = 0;
    for (std::size_t next = 0; (next = pf::gfx::next_char_start(text, end)) <= bytes;)
        end = next;
    return end;
}

// The context-help system command (the "?" box of the caption).
constexpr std::uint32_t kScContextHelp = 0xF180;
// Sent when the keyboard cues (focus rectangles, underlined hot keys) are switched on or off.
constexpr Msg kMsgUpdateUiState = 0x0128;
// Asks a window to draw its client area into a given device context.
constexpr Msg kMsgPrintClient = 0x0318;
// Draw-text flags used by the static painting below.
constexpr std::uint32_t kDtCenter = 0x01;
constexpr std::uint32_t kDtRight = 0x02;
constexpr std::uint32_t kDtWordBreak = 0x10;

// Process-wide state shared by the native functions and every TDialog.
struct DialogState {
    // Read by Activate to choose the owner: a nested activation takes the active window as owner.
    int activations = 0; // Activate calls in progress
    // Set while Help runs, so a help request raised during HelpTopic is ignored.
    bool help_guard = false;
    // Changed by SETDIALOGESC and read by PassesEscape.
    bool esc = true;
    bool center_on_parent = false;
    // Pending modal dialogs, each with the window it has been bound to.
    struct Pending {
        std::shared_ptr<TDialog> dialog;
        Handle hWnd = 0;
    };
    // Used as a stack: DIALOGBOXINDIRECT pushes an entry with hWnd 0, and modal_dialog_proc fills
    // in the handle on the first message it receives for a window it does not know.
    std::vector<Pending> modal;
    // Non-null only during CREATEDLGINDIRECT's platform call; restored to its previous value
    // afterwards, so nested creations unwind correctly.
    std::shared_ptr<TDialog> creating; // the modeless dialog being created
};

// A function-local static, made on the first call and shared by all callers.
DialogState& ds() {
    static DialogState s;
    return s;
}

// The most modal dialogs that may be pending at once; DIALOGBOXINDIRECT refuses more.
constexpr std::size_t max_modal = 50;

using template_bytes::pad4;
using template_bytes::put16;
using template_bytes::put32;
using template_bytes::put_wide;

// The span borrows the string's storage, so it is valid only while the string lives unchanged.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An error in a dialog's own handler goes to the error handler; the dialog manager has no way to
// hand the message over again, so it cannot be retried.
void report(ErrorRecord e) {
    e.canRetry = false;
    EvalErrorBlock(e);
}

// A handler's answer as a dialog procedure answers: the number itself; nothing is FALSE.
LResult dialog_answer(const HResult& r) {
    // An empty answer becomes 0; any other value is passed through unchanged.
    return r.value_or(0);
}

LResult modal_dialog_proc(Handle hDlg, Msg nMsg, WParam w, LParam l) {
    DialogState& s = ds();
    std::shared_ptr<TDialog> dlg;
    // A dialog already bound to this handle is looked up first; with several matches the last one
    // wins.
    for (auto& p : s.modal)
        if (p.hWnd == hDlg) dlg = p.dialog;
    if (!dlg) {
        // Scanning from the top binds the newest unbound entry, which is the dialog
        // DIALOGBOXINDIRECT has just pushed and whose handle is first seen here.
        for (auto it = s.modal.rbegin(); it != s.modal.rend(); ++it)
            if (it->hWnd == 0) {
                it->hWnd = hDlg;
                dlg = it->dialog;
                break;
            }
    }
    // Messages for a window with no entry get 0, the dialog manager's default handling.
    if (!dlg) return 0;
    try {
        // For WM_INITDIALOG the lParam is replaced by the dialog's handle, so that Initiate
        // receives hDlg as its second argument.
        return dialog_answer(
            dlg->HandleEvent(nMsg, w, nMsg == WM_INITDIALOG ? static_cast<LParam>(hDlg) : l));
    } catch (const std::exception& e) {
        report(ErrorFromException(e));
    } catch (...) {
        report(ErrorFromUnknownException());
    }
    // Reached only after an exception has been reported.
    return 0;
}

LResult modeless_dialog_proc(Handle hDlg, Msg nMsg, WParam w, LParam l) {
    std::shared_ptr<TDialog> dlg = ds().creating;
    if (!dlg) return 0; // after creation the object answers through the shared procedure
    try {
        // Messages are answered only while `creating` holds this dialog, that is, during
        // create_dialog_indirect.
        HResult r =
            dlg->HandleEvent(nMsg, w, nMsg == WM_INITDIALOG ? static_cast<LParam>(hDlg) : l);
        // Only a true logical answer counts during creation.
        return nMsg == WM_INITDIALOG && r && *r ? 1 : 0;
    } catch (const std::exception& e) {
        report(ErrorFromException(e));
    } catch (...) {
        report(ErrorFromUnknownException());
    }
    return 0;
}

void raise_create_error(const TDialog& d) {
    // A line break and 22 spaces indent the detail line of the error text; the resource name is
    // shown when it is a number or non-empty text, otherwise the caption (for resource 101:
    // "Resource: 101").
    std::string op = "\r\n" + std::string(22, ' ');
    if (!d.cResName.IsAbsent() && !(d.cResName.IsText() && d.cResName.AsText().empty())) {
        op += "Resource: ";
        if (d.cResName.IsNumber())
            op += std::to_string(d.cResName.AsInt());
        else
            op += d.cResName.AsText();
    } else {
        op += "Title: " + d.cCaption.value_or("");
    }
    KvRaise(3, op);
}

// Matches the test in raise_create_error: a number, or text that is not empty.
bool has_resource_name(const Value& v) {
    return v.IsNumber() || (v.IsText() && !v.AsText().empty());
}

} // namespace

// ---- settings and native functions ---------------------------------------------------------

bool SETDIALOGESC(Opt<bool> lOn) {
    // Returns the previous setting; called with no argument it only reads it.
    const bool old = ds().esc;
    if (lOn) ds().esc = *lOn;
    return old;
}

bool SETCENTERONPARENT(Opt<bool> lOn) {
    const bool old = ds().center_on_parent;
    if (lOn) ds().center_on_parent = *lOn;
    return old;
}

// Builds the template header: style, extended style, item count, left, top, width, height, no
// menu, default class, then the caption and the optional font part.
std::string CDLG2CHR(int nItems, int nTop, int nLeft, int nBottom, int nRight,
                     const std::string& cCaption, std::uint32_t nStyle, Opt<int> nPointSize,
                     Opt<std::string> cFaceName) {
    std::uint32_t style = nStyle, ex_style = 0;
    // Two particular style values are replaced by other values, the first also getting an extended
    // style; any other style is kept as given.
    if (style == 2) {
        style = 0x80000002;
        ex_style = 0x20;
    } else if (style == 0x10000000) {
        style = 0xC0000000;
    }
    // The font part follows when both are given; the style is the caller's, so a caller that
    // gives a font also gives DS_SETFONT (0x40), which tells the dialog manager to read it.
    const bool font = nPointSize.has_value() && cFaceName.has_value();
    std::string s;
    put32(s, style);
    put32(s, ex_style);
    put16(s, static_cast<std::uint16_t>(nItems));
    put16(s, static_cast<std::uint16_t>(nLeft));
    put16(s, static_cast<std::uint16_t>(nTop));
    // The extents are inclusive: left 10 and right 50 give a width of 41. Each field is truncated
    // to 16 bits.
    put16(s, static_cast<std::uint16_t>(nRight - nLeft + 1));
    put16(s, static_cast<std::uint16_t>(nBottom - nTop + 1));
    put16(s, 0); // no menu
    put16(s, 0); // the system dialog class
    // The header, caption and font part together fit in 250 bytes: longer texts are cut.
    std::string caption = cCaption;
    std::string face = font ? *cFaceName : std::string();
    // The 22-byte header, 2 more bytes and, with a font, its 4 bytes leave 226 or 222 bytes; each
    // UTF-8 byte of caption and face is counted as two.
    const std::size_t room = 250 - 22 - 2 - (font ? 4 : 0);
    if (caption.size() * 2 + face.size() * 2 > room) {
        // The face keeps at most a quarter of the room in bytes and the caption gets the rest.
        // With a font, a 100-byte caption and a 20-byte face need 240 > 222, so the face stays
        // whole and the caption is cut to (222 - 40) / 2 = 91 bytes.
        const std::size_t face_room = std::min(face.size(), room / 4);
        face.resize(utf8_cut(face, face_room));
        caption.resize(utf8_cut(caption, (room - face.size() * 2) / 2));
    }
    put_wide(s, caption);
    if (font) {
        put16(s, static_cast<std::uint16_t>(*nPointSize));
        put_wide(s, face);
    }
    // Pads to a four-byte boundary so the item templates appended after the header start aligned.
    pad4(s);
    return s;
}

std::uint32_t GETDLGBASEUNITS() {
    return pf::dialog_base_units();
}

// The number of modal dialogs currently pending on the stack.
int KvModalDepth() {
    return static_cast<int>(ds().modal.size());
}

// 65535 is the failure value: Activate raises a create error for it.
int DIALOGBOX(Handle, const Value&, Handle, std::shared_ptr<TDialog>) {
    // There are no dialog resources in this platform: a dialog by resource name cannot be made.
    return 65535;
}

int DIALOGBOXINDIRECT(Handle hInst, const std::string& cTemplate, Handle hOwner,
                      std::shared_ptr<TDialog> oDlg) {
    // An empty template gives 0, which Activate stores as the result instead of raising an error.
    if (cTemplate.empty()) return 0;
    DialogState& s = ds();
    // A dialog beyond the fiftieth would run without its object: it is refused.
    if (s.modal.size() >= max_modal) return 65535;
    // The loop-running flag is raised for the modal loop and restored afterwards, even if it was
    // already set.
    const bool was_running = LWRUNNING();
    KvSetLoopRunning(true);
    // The entry must be pushed before the platform call, because the first messages arrive inside
    // it.
    s.modal.push_back({oDlg, 0});
    const std::size_t pushed = s.modal.size();
    std::optional<LResult> r =
        pf::dialog_box_indirect(hInst, bytes_of(cTemplate), hOwner, &modal_dialog_proc, 0);
    // The entry is removed by its position (pushed - 1), and only if the stack still reaches that
    // far; dialogs nested above it have already removed their own entries.
    if (s.modal.size() >= pushed)
        s.modal.erase(s.modal.begin() + static_cast<std::ptrdiff_t>(pushed - 1));
    KvSetLoopRunning(was_running);
    // No result at all is reported as 65535; otherwise only the low 16 bits are returned.
    if (!r) return 65535;
    return static_cast<int>(*r & 0xFFFF);
}

// Always 0, so a modeless dialog by resource name ends in a create error in Activate.
Handle CREATEDLG(Handle, const Value&, Handle, std::shared_ptr<TDialog>) {
    return 0;
}

Handle CREATEDLGINDIRECT(Handle hInst, const std::string& cTemplate, Handle hOwner,
                         std::shared_ptr<TDialog> oDlg) {
    if (cTemplate.empty()) return 0;
    DialogState& s = ds();
    // The previous creating dialog is kept so that a creation nested inside this one's messages
    // does not lose it.
    std::shared_ptr<TDialog> previous = std::exchange(s.creating, oDlg);
    const Handle h =
        pf::create_dialog_indirect(hInst, bytes_of(cTemplate), hOwner, &modeless_dialog_proc, 0);
    s.creating = std::move(previous);
    return h;
}

bool ENDDIALOG(Handle hWnd, int nResult) {
    return pf::end_dialog(hWnd, nResult);
}

namespace {
// The window procedure FIXSAYS installs on static controls; the procedure it replaced is kept in
// the "__KVTRANS" property and receives every message not handled here.
LResult transparent_static_proc(Handle h, Msg m, WParam w, LParam l) {
    const auto previous = static_cast<Handle>(pf::get_prop(h, "__KVTRANS"));
    switch (m) {
    case WM_ERASEBKGND:
        // The background is never erased, so the parent's painting shows through the text.
        return 1;
    case kMsgUpdateUiState: {
        // After the original handling of a cue change, the whole control is invalidated because
        // the painting below replaces the static's own.
        LResult r = pf::call_window_proc(previous, h, m, w, l);
        pf::invalidate_rect(h, nullptr, true);
        return r;
    }
    case WM_PAINT: {
        pf::PaintInfo pi;
        Handle dc = pf::begin_paint(h, &pi);
        const std::string text = pf::window_text(h);
        // Transparent text over the default GUI font, or over the control's own font when
        // WM_GETFONT returns one.
        pf::set_bk_mode(dc, pf::transparent_mode);
        pf::select_object(dc, pf::stock_object(pf::stock::default_gui_font));
        if (Handle font = static_cast<Handle>(pf::send_message(h, WM_GETFONT, 0, 0)))
            pf::select_object(dc, font);
        // Sent so the parent can set the text colour on this device context; its answer (a brush)
        // is not used.
        pf::send_message(pf::get_parent(h), WM_CTLCOLORSTATIC, dc, h);
        const std::uint32_t style = static_cast<std::uint32_t>(pf::get_window_long(h, GWL_STYLE));
        pf::Rect r = pf::client_rect(h);
        // The style's bits are tested as masks, as the static's own painting reads them: all of
        // black_frame's bits give the raised box, left_no_word_wrap's bits plain lines.
        using namespace pf::static_style;
        if ((style & black_frame) == black_frame) {
            // Client rectangle edges are exclusive, so right - 1 and bottom - 1 are the last
            // pixels of the box.
            WNDBOXRAISED(dc, r.top, r.left, r.bottom - 1, r.right - 1);
        } else {
            // Text defaults to word-wrapped and left-aligned; the first test that matches decides,
            // and centre or right are taken only when exactly one of those two bits is set.
            std::uint32_t flags = kDtWordBreak;
            if ((style & left_no_word_wrap) == left_no_word_wrap)
                flags = 0;
            else if ((style & (center | right)) == center)
                flags |= kDtCenter;
            else if ((style & (center | right)) == right)
                flags |= kDtRight;
            pf::draw_text(dc, text, &r, flags);
        }
        pf::end_paint(h, pi);
        return 0;
    }
    default:
        return pf::call_window_proc(previous, h, m, w, l);
    }
}
} // namespace

void FIXSAYS(Handle hDlg) {
    // Registered once, on the first call, and shared by every later call.
    static const Handle proc = pf::register_window_proc(&transparent_static_proc);
    for (Handle child : pf::child_windows(hDlg)) {
        if (GETCLASSNAME(child) != "STATIC") continue;
        const auto style = static_cast<std::uint32_t>(pf::get_window_long(child, GWL_STYLE));
        if ((style & 3) == 3) continue; // an icon
        // A control that already has the property is already subclassed; installing again would
        // store this procedure as its own predecessor.
        if (pf::get_prop(child, "__KVTRANS")) continue;
        const auto old = static_cast<Handle>(pf::set_window_long(child, GWL_WNDPROC, proc));
        pf::set_prop(child, "__KVTRANS", old);
    }
}

// ---- TDialog -------------------------------------------------------------------------------

TDialog& TDialog::New(NewArgs a, KvCallLine nCalledFrom) {
    // Forwards the named arguments to the positional overload in the same order.
    return New(a.nTop, a.nLeft, a.nBottom, a.nRight, a.cCaption, std::move(a.cResName),
               a.hResources, a.lVbx, a.nStyle, a.nClrText, a.nClrBack, std::move(a.oBrush),
               std::move(a.oWnd), a.lPixels, std::move(a.oIcon), std::move(a.oFont), a.nHelpId,
               a.nWidth, a.nHeight, a.lTransparent, nCalledFrom);
}

TDialog& TDialog::New(Opt<int> nTop_, Opt<int> nLeft_, Opt<int> nBottom_, Opt<int> nRight_,
                      Opt<std::string> cCaption_, Value cResName_, Opt<Handle> hResources_,
                      bool lVbx_, Opt<std::uint32_t> nStyle_, Opt<Color> nClrText_,
                      Opt<Color> nClrBack_, std::shared_ptr<TBrush> oBrush_,
                      std::shared_ptr<TWindow> oWnd_, bool lPixels, IconArg oIcon_,
                      std::shared_ptr<TFont> oFont_, Opt<int> nHelpId_, int nWidth_, int nHeight_,
                      bool lTransparent_, KvCallLine nCalledFrom) {
    KvScope scope("TDialog:New", nCalledFrom);
    // Defaults: top 0, left 0, bottom 10, right 40, in the units chosen by lPixels.
    int top = nTop_.value_or(0), left = nLeft_.value_or(0), bottom = nBottom_.value_or(10),
        right = nRight_.value_or(40);
    // A width and height give the size in pixels from the top-left corner. (Storing them as the
    // bottom and right edges themselves would leave a dialog placed away from the origin with a
    // size that depends on its position, negative once it sits further right than it is wide.)
    // A size of 0 keeps that extent at one pixel.
    if (nWidth_ != 0 || nHeight_ != 0) {
        // Example: top 20, left 30, width 200, height 100 give bottom 119 and right 229, in pixels
        // whatever lPixels said.
        lPixels = true;
        bottom = top + std::max(nHeight_, 1) - 1;
        right = left + std::max(nWidth_, 1) - 1;
    }
    // Every call resets the controls, result, key and visibility, so calling New again starts a
    // fresh dialog.
    aControls.clear();
    cResName = std::move(cResName_);
    cCaption = std::move(cCaption_);
    hResources = hResources_.value_or(0);
    lModify = true;
    lVbx = lVbx_;
    lVisible = false;
    nResult = Value(0);
    nStyle = nStyle_.value_or(0x80 | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    oWnd = std::move(oWnd_);
    oIcon = oIcon_.Resolve();
    oFont = std::move(oFont_);
    nLastKey = 0;
    nHelpId = nHelpId_;
    lResize16 = false;
    lTransparent = lTransparent_;
    SetColor(nClrText_.value_or(GETSYSCOLOR(18)), nClrBack_.value_or(GETSYSCOLOR(15)),
             std::move(oBrush_));
    if (lPixels) {
        nTop = top;
        nLeft = left;
        nBottom = bottom;
        nRight = right;
    } else {
        // Without lPixels the coordinates are scaled, rows by 15.1 and columns by 7.9, truncated
        // toward zero: bottom 10 becomes 151 and right 40 becomes 316.
        nTop = static_cast<int>(top * 15.1);
        nLeft = static_cast<int>(left * 7.9);
        nBottom = static_cast<int>(bottom * 15.1);
        nRight = static_cast<int>(right * 7.9);
    }
    Register(CS_VREDRAW | CS_HREDRAW);
    SETWNDDEFAULT(Self());
    return *this;
}

TDialog& TDialog::Define(int t, int l, int b, int r, Opt<std::string> cCaption_,
                         Opt<std::uint32_t> nStyle_, bool lVbx_, Opt<Color> nClrText_,
                         Opt<Color> nClrBack_, std::shared_ptr<TBrush> oBrush_,
                         KvCallLine nCalledFrom) {
    KvScope scope("TDialog:Define", nCalledFrom);
    // Unlike New, Define keeps the controls and does not register; a missing style clears nStyle.
    hWnd = 0;
    nTop = t;
    nLeft = l;
    nBottom = b;
    nRight = r;
    cCaption = std::move(cCaption_);
    nStyle = nStyle_;
    lVbx = lVbx_;
    nLastKey = 0;
    SetColor(nClrText_.value_or(GETSYSCOLOR(18)), nClrBack_.value_or(GETSYSCOLOR(15)),
             std::move(oBrush_));
    return *this;
}

void TDialog::Activate(Callback<int, int, int, TWindow&> bLClicked_, Callback<int, int> bMoved_,
                       Callback<Handle, const std::string&, TWindow&> bPainted_, bool lCentered_,
                       Callback<TWindow&> bValid_, bool lModal_, Callback<TWindow&> bInit_,
                       Callback<int, int, int, TWindow&> bRClicked_, Callback<TDialog&> bWhen_,
                       bool lResize16_, KvCallLine nCalledFrom) {
    KvScope scope("TDialog:Activate", nCalledFrom);
    DialogState& s = ds();
    nLastKey = 0;
    // The count is raised before the owner is chosen, so the first activation sees 1; every return
    // path lowers it again.
    ++s.activations;
    Handle owner;
    if (oWnd)
        owner = oWnd->hWnd;
    else if (s.activations > 1 || LWRUNNING())
        owner = pf::get_active_window();
    else
        owner = GETWNDAPP();
    lCentered = lCentered_;
    lModal = lModal_;
    bLClicked = std::move(bLClicked_);
    bRClicked = std::move(bRClicked_);
    bDialogWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    bInit = std::move(bInit_);
    bPainted = std::move(bPainted_);
    bMoved = std::move(bMoved_);
    lResize16 = lResize16_;
    // The result is cleared for the run; Command reads it as an object while the dialog is up.
    nResult = Value{};
    lValidating = false;
    lVisible = true;
    // A When callback that answers a logical false cancels: result 2, not visible, and nothing is
    // created. Any other answer counts as true.
    if (bDialogWhen && !bDialogWhen(*this).AsLogical(true)) {
        nResult = Value(2);
        lVisible = false;
        --s.activations;
        return;
    }
    const std::shared_ptr<TDialog> self = SelfDialog();
    if (lModal) {
        int r;
        // A resource name goes to DIALOGBOX, which here always answers 65535, so it raises a
        // create error.
        if (has_resource_name(cResName))
            r = DIALOGBOX(hResources, cResName, owner, self);
        else
            r = DIALOGBOXINDIRECT(GETINSTANCE(),
                                  cResData && !cResData->empty() ? *cResData : cToChar(owner),
                                  owner, self);
        if (r == 65535)
            raise_create_error(*this);
        else
            nResult = Value(r);
    } else if (aControls.empty() || CANREGDIALOG()) {
        hWnd = has_resource_name(cResName)
                   ? CREATEDLG(hResources, cResName, owner, self)
                   : CREATEDLGINDIRECT(GETINSTANCE(), cToChar(owner), owner, self);
        if (hWnd == 0) {
            // Nothing more happens to a dialog that could not be made.
            raise_create_error(*this);
        } else {
            // A created dialog whose controls cannot be registered is closed again and the user is
            // told.
            if (!aControls.empty() && !REGDIALOG(hWnd)) {
                pf::send_message(hWnd, WM_CLOSE, 0, 0);
                ALERT("Not possible to create more non-modal Dialogs");
            } else {
                pf::show_window(hWnd, SW_SHOWNORMAL);
            }
        }
    } else {
        ALERT("Not possible to create more non-modal Dialogs");
    }
    --s.activations;
    // A modal dialog has ended by the time DIALOGBOX returns; a modeless one stays visible.
    if (lModal) lVisible = false;
}

bool TDialog::End(int n) {
    // A modeless dialog is only asked to close: WM_CLOSE is posted carrying n, so true here does
    // not mean the window is gone.
    if (!lModal) {
        pf::post_message(hWnd, WM_CLOSE, static_cast<WParam>(n), 0);
    } else {
        // A modal dialog whose Valid callback answers false stays open and End returns false.
        if (bValid && !bValid(*this).AsLogical(true)) return false;
        nResult = Value(n);
        ENDDIALOG(hWnd, n);
    }
    SYSREFRESH();
    return true;
}

HResult TDialog::Close(WParam n) {
    // Modal dialogs leave WM_CLOSE to default handling.
    if (lModal) return std::nullopt;
    // A failed Valid answers 0 and the window stays.
    if (bValid && !bValid(*this).AsLogical(true)) return LResult{0};
    nResult = Value(static_cast<double>(n));
    lVisible = false;
    pf::destroy_window(hWnd);
    return LResult{1};
}

bool TDialog::Initiate(Handle, Handle hDlg) {
    // Reached through the dialog manager's initialisation message.
    KvScope scope("TDialog:Initiate");
    // A zero handle keeps the one already stored.
    if (hDlg) hWnd = hDlg;
    // Only modeless dialogs are linked here; modal ones receive their messages through the modal
    // stack.
    if (!lModal) Link();
    if (!oFont)
        GetFont();
    else
        SetFont(oFont);
    // With transparency, static controls are subclassed and every control except the listed
    // classes and TXBROWSE kinds is marked transparent.
    if (lTransparent) {
        FIXSAYS(hWnd);
        for (const auto& c : aControls) {
            if (!c) continue;
            static const char* keep[] = {"TGET",     "TMULTIGET", "TBTNBMP",  "TCOMBOBOX",
                                         "TWBROWSE", "TCBROWSE",  "TXBROWSE", "TLISTBOX"};
            const std::string cls = c->ClassName();
            if (std::find(std::begin(keep), std::end(keep), cls) != std::end(keep) ||
                c->IsKindOf("TXBROWSE"))
                continue;
            if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->lTransparent = true;
        }
    }
    // True only when the template was built by cToChar, the case whose items need moving back.
    const bool built_here = !has_resource_name(cResName) && !(cResData && !cResData->empty());
    // Iterates over a copy, so a control's Initiate may change aControls without invalidating the
    // loop.
    for (const auto& c : std::vector<std::shared_ptr<TWindow>>(aControls)) {
        auto ctl = std::dynamic_pointer_cast<TControl>(c);
        if (!ctl) continue;
        // Items of a template built here carry their pixels at twice the dialog's unit scale;
        // put every control back on the pixel rectangle it was defined with (taken before its
        // Initiate, which may lay it out and store the window's coordinates in it).
        const pf::Rect defined{ctl->nLeft, ctl->nTop, ctl->nRight + 1, ctl->nBottom + 1};
        ctl->Initiate(scope.At(hWnd)); // overridden: it takes no place of its call
        if (built_here && ctl->hWnd)
            pf::move_window(ctl->hWnd, defined.left, defined.top, defined.width(), defined.height(),
                            true);
    }
    // Centering uses no reference window unless SETCENTERONPARENT is on; then the owner, or else
    // the main window, is the reference.
    if (lCentered) {
        Handle ref = 0;
        if (ds().center_on_parent) ref = oWnd ? oWnd->hWnd : (WNDMAIN() ? WNDMAIN()->hWnd : 0);
        WNDCENTER(hWnd, ref);
    } else if (built_here) {
        // A built dialog that is not centred is moved to its exact pixel corner, since its
        // template position was rounded to dialog units.
        TWindow::Move(nTop, nLeft);
    }
    if (cCaption) SetText(*cCaption);
    // For a resource dialog the style is read back from the window, so the scroll-bar test below
    // sees the real style.
    if (has_resource_name(cResName))
        nStyle = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_STYLE));
    // The dialog's own scroll bars get their objects.
    MakeScrollBars((nStyle.value_or(0) & WS_VSCROLL) != 0, (nStyle.value_or(0) & WS_HSCROLL) != 0);
    if (const Handle icon = KvIconHandle(oIcon)) pf::send_message(hWnd, WM_SETICON, 0, icon);
    if (bInit) {
        Value v = bInit(*this);
        // Only a logical false from Init makes Initiate return false; Help95 and AEvalWhen run on
        // both paths.
        if (v.IsLogical() && !v.AsLogical()) {
            Help95();
            AEvalWhen();
            return false;
        }
    }
    Help95();
    AEvalWhen();
    return true;
}

std::string TDialog::cToChar(Handle hWndOwner) {
    // Pixels become dialog units as 4 × x / horizontal base and 8 × y / vertical base: with bases
    // 8 and 16, left 200 and top 160 become 100 and 80, truncated toward zero.
    const std::uint32_t b = GETDLGBASEUNITS();
    const int hb = static_cast<int>(b & 0xFFFF), vb = static_cast<int>(b >> 16);
    pf::Rect o{};
    // Coordinates are taken relative to the owner's window rectangle; without an owner they stay
    // screen coordinates.
    if (hWndOwner) o = pf::window_rect(hWndOwner);
    // A child dialog's coordinates are relative to its parent's client area.
    if (hWndOwner && (nStyle.value_or(0) & WS_CHILD)) {
        const pf::Point c = pf::client_to_screen(hWndOwner, {0, 0});
        o = {c.x, c.y, c.x, c.y};
    }
    std::string t = CDLG2CHR(static_cast<int>(aControls.size()), 8 * (nTop - o.top) / vb,
                             4 * (nLeft - o.left) / hb, 8 * (nBottom - o.top) / vb,
                             4 * (nRight - o.left) / hb, cCaption.value_or(""), nStyle.value_or(0));
    for (const auto& c : aControls)
        if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) t += ctl->cToChar();
    return t;
}

void TDialog::DefControl(std::shared_ptr<TWindow> oCtl) {
    if (!oCtl) return;
    // A control without an id (or with id 0) gets a fresh one.
    if (!oCtl->nId) oCtl->nId = static_cast<std::uint64_t>(TControl::GetNewId());
    // A duplicate id raises error 2 with the text "No:" and the id right-aligned in six places,
    // and the control is not added.
    for (const auto& c : aControls)
        if (c && c->nId == oCtl->nId) {
            char text[32];
            std::snprintf(text, sizeof text, "No: %6llu",
                          static_cast<unsigned long long>(*oCtl->nId));
            KvRaise(2, text);
            return;
        }
    aControls.push_back(oCtl);
    // The handle is cleared because the window is made later, from the dialog's template.
    oCtl->hWnd = 0;
}

Handle TDialog::GetHotPos(int nChar, Handle hWndExclude) {
    // Zero and negative character codes never match.
    if (nChar <= 0) return 0;
    const auto key = static_cast<char32_t>(nChar);
    std::vector<Handle> kids = pf::child_windows(hWnd);
    std::reverse(kids.begin(), kids.end()); // creation order
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Handle h = kids[i];
        // Excluded, disabled and deeper-nested windows are skipped.
        if (h == hWndExclude || pf::get_parent(h) != hWnd || !pf::is_enabled(h)) continue;
        if (!pf::gfx::has_hot_key(pf::window_text(h), key)) continue;
        std::size_t j = i;
        // A hot key found on a static label moves on to the next child that is not a static, the
        // control the label names; at the last child the search stops there, even on a static.
        while (GETCLASSNAME(kids[j]) == "STATIC" && j + 1 < kids.size())
            ++j;
        return kids[j];
    }
    return 0;
}

Handle TDialog::GetItem(int nId) const {
    return pf::dialog_item(hWnd, nId);
}

void TDialog::SetFont(std::shared_ptr<TFont> oNewFont) {
    TWindow::SetFont(oNewFont);
    // Children receive the font only when the dialog ends up with a real font handle.
    if (!oFont || oFont->hFont == 0) return;
    for (Handle child : pf::child_windows(hWnd))
        pf::send_message(child, WM_SETFONT, oFont->hFont, 1);
}

void TDialog::SetControl(std::shared_ptr<TWindow> oCtl) {
    // The new client control is laid out at once through ReSize.
    oClient = std::move(oCtl);
    ReSize();
}

void TDialog::ChangeFocus() {
    pf::post_message(hWnd, UM_CHANGEFOCUS, 0, 0);
}

void TDialog::Help95() {
    // The extended style is added unless the help icon has been explicitly switched off.
    if (!lHelpIcon || *lHelpIcon) {
        const auto ex = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_EXSTYLE));
        pf::set_window_long(hWnd, GWL_EXSTYLE, ex | 0x400);
    }
}

HResult TDialog::HandleEvent(Msg nMsg, WParam w, LParam l) {
    switch (nMsg) {
    case WM_INITDIALOG:
        // Initiate's logical answer becomes 1 or 0 for the dialog procedure.
        return Initiate(static_cast<Handle>(w), static_cast<Handle>(l)) ? 1 : 0;
    case WM_PAINT:
        return Display();
    case kMsgPrintClient:
        // Print-client requests are answered as handled without drawing.
        return LResult{1};
    case WM_LBUTTONDOWN:
        // After the caption's "?" command, the next left click is taken as a help request.
        if (lHelpIcon.value_or(false)) return Help(0, 0);
        break;
    default:
        break;
    }
    return TWindow::HandleEvent(nMsg, w, l);
}

HResult TDialog::Command(WParam nWParam, LParam nLParam) {
    const int id = LOWORD(nWParam), code = HIWORD(nWParam);
    const auto hCtl = static_cast<Handle>(nLParam);
    // While a popup menu is attached, every command goes to it.
    if (std::shared_ptr<TMenu> popup = oPopup) {
        popup->Command(id);
        return std::nullopt;
    }
    // A command with no control handle, code 0 and any id except 2 belongs to the menu, when there
    // is one.
    if (hCtl == 0 && oMenu && code == 0 && id != 2) {
        oMenu->Command(id);
        return std::nullopt;
    }
    if (hCtl && GETCLASSNAME(hCtl) == "TOOLBARWINDOW32") {
        if (std::shared_ptr<TWindow> bar = OWNDFROMHWND(hCtl)) bar->Command(nWParam, nLParam);
        return std::nullopt;
    }
    // Id 0 is ignored.
    if (id == 0) return std::nullopt;
    auto control_of = [&](Handle h) -> std::shared_ptr<TWindow> {
        for (const auto& c : aControls)
            if (c && c->hWnd == h) return c;
        return nullptr;
    };
    if (code == 0) {
        if (hCtl != 0 && id != 2) {
            // A click on another control is dropped when the object held in nResult fails its
            // lValid, unless the clicked control is a cancel control.
            std::shared_ptr<TWindow> focused =
                std::dynamic_pointer_cast<TWindow>(nResult.AsObject());
            std::shared_ptr<TWindow> clicked = control_of(hCtl);
            if (focused && focused->nId != static_cast<std::uint64_t>(id) && !focused->lValid() &&
                !(clicked && clicked->lCancel))
                return std::nullopt;
            bool found = false;
            for (const auto& c : aControls)
                found = found || (c && c->nId == static_cast<std::uint64_t>(id));
            // A known control id is sent UM_CLICK; an unknown id 1 ends the dialog with 1; any
            // other unknown id does nothing.
            if (found)
                pf::send_message(hCtl, UM_CLICK, 0, 0);
            else if (id == 1)
                End(1);
        } else {
            // Reached with no control handle or with id 2: id 1 moves focus to the next control, a
            // known control is clicked, and anything else ends the dialog with 2.
            if (id == 1) {
                GoNextCtrl(pf::get_focus());
            } else if (hCtl && control_of(hCtl)) {
                pf::send_message(hCtl, UM_CLICK, 0, 0);
            } else {
                End(2);
            }
        }
    } else if (code == 1 || code == EN_CHANGE) {
        pf::send_message(hCtl, UM_CHANGE, 0, 0);
    } else if (code == 8) {
        pf::send_message(hCtl, UM_CLOSEUP, 0, 0);
    }
    return std::nullopt;
}

HResult TDialog::CtlColor(Handle hWndCtl, Handle hDC) {
    // Inside TFOLDER or TPAGES with themes on, buttons and statics colour themselves through
    // UM_COLOR; a zero answer gives default handling instead of TWindow's colours.
    if (oWnd && (oWnd->ClassName() == "TFOLDER" || oWnd->ClassName() == "TPAGES")) {
        const std::string cls = GETCLASSNAME(hWndCtl);
        if ((cls == "BUTTON" || cls == "STATIC") && ISAPPTHEMED()) {
            LResult r = pf::send_message(hWndCtl, UM_COLOR, hDC, 0);
            return r ? HResult(r) : std::nullopt;
        }
    }
    return TWindow::CtlColor(hWndCtl, hDC);
}

HResult TDialog::Display() {
    PaintWithinBeginEnd();
    if (bStart) {
        // The start callback is moved out and cleared before it runs, so it runs once even if the
        // call paints again.
        Callback<const Value&> start = std::move(bStart);
        bStart = {};
        start(Value{});
    }
    return LResult{0};
}

HResult TDialog::Paint() {
    // The Painted callback runs only while a device context is set, with the paint-structure text
    // or an empty string.
    if (bPainted && hDC) return bPainted(*hDC, cPS.value_or(std::string()), *this).AsResult();
    return std::nullopt;
}

HResult TDialog::EraseBkGnd(Handle hDC_) {
    // An erase callback comes first; without one the brush fills the client area; with neither,
    // default erasing happens.
    if (bEraseBkGnd) return bEraseBkGnd(hDC_).AsResult();
    if (oBrush) {
        FILLRECT(hDC_, GETCLIENTRECT(hWnd), oBrush->hBrush);
        return LResult{1};
    }
    return std::nullopt;
}

bool TDialog::PassesEscape() const {
    // Escape is off when SETDIALOGESC turned it off; with no owner it always passes; otherwise
    // only for MDI child, dialog or MDI frame owners.
    if (!ds().esc) return false;
    if (!oWnd) return true;
    return oWnd->IsKindOf("TMDICHILD") || oWnd->IsKindOf("TDIALOG") ||
           oWnd->ClassName() == "TMDIFRAME";
}

HResult TDialog::KeyDown(int nKey, std::int64_t nFlags) {
    if (nKey == VK_ESCAPE && PassesEscape()) {
        End();
        return LResult{0};
    }
    return TWindow::KeyDown(nKey, nFlags);
}

HResult TDialog::KeyChar(int nKey, std::int64_t nFlags) {
    if (nKey == VK_ESCAPE && PassesEscape()) {
        // The Escape character is always consumed, but only ends the dialog when it has an owner.
        if (oWnd) End();
        return LResult{0};
    }
    return TWindow::KeyChar(nKey, nFlags);
}

HResult TDialog::MouseMove(int nRow, int nCol, int nFlags) {
    // In help mode the cursor is left as it is.
    if (!lHelpIcon.value_or(false)) {
        if (auto cur = std::dynamic_pointer_cast<TCursor>(oCursor))
            cur->Show();
        else
            KvArrowCursor();
    }
    SetMsg(cMsg);
    CheckToolTip();
    if (bMMoved) return bMMoved(nRow, nCol, nFlags).AsResult();
    return LResult{0};
}

HResult TDialog::SysCommand(WParam nCmd, LParam nLParam) {
    // The low four bits of a system command are masked off before comparing.
    const auto cmd = static_cast<std::uint32_t>(nCmd) & 0xFFF0;
    // Closing a modal dialog from the system menu is refused; only the mouse capture is released.
    if (cmd == SC_CLOSE && lModal) {
        if (pf::get_capture()) pf::release_capture();
        return LResult{0};
    }
    if (cmd == kScContextHelp) {
        // Switches on help mode; HandleEvent and MouseMove then treat the next click and moves as
        // help.
        lHelpIcon = true;
        return LResult{0};
    }
    return TWindow::SysCommand(nCmd, nLParam);
}

HResult TDialog::Help(WParam, LParam) {
    DialogState& s = ds();
    // Re-entry while HelpTopic runs gets default handling.
    if (s.help_guard) return std::nullopt;
    s.help_guard = true;
    lHelpIcon = false;
    HelpTopic();
    s.help_guard = false;
    return LResult{1};
}

HResult TDialog::GotFocus(Handle) {
    lFocused = true;
    if (bGotFocus) bGotFocus(*this);
    return std::nullopt;
}

HResult TDialog::LostFocus(Handle hWndNew) {
    lFocused = false;
    if (bLostFocus) bLostFocus(*this, hWndNew);
    return std::nullopt;
}

HResult TDialog::NcActivate(bool lActive_) {
    if (bNcActivate) bNcActivate(lActive_, *this);
    return std::nullopt;
}

// The same rule as for any window: 1 when the dialog may end.
HResult TDialog::QueryEndSession() {
    return End() ? 1 : 0;
}

HResult TDialog::Destroy() {
    TWindow::Destroy();
    // A modeless dialog answers 1; a modal one leaves the message to default handling.
    if (!lModal) return LResult{1};
    return std::nullopt;
}

void TDialog::AdjTop() {
    WNDADJTOP(hWnd);
}

} // namespace korvel
