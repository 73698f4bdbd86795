/*
 * Builds and shows an alert dialog, and small wait-message dialogs. KvMemoLines splits the message
 * at CR, LF or CR LF into paragraphs, and wrap breaks each paragraph at blanks into lines counted
 * in characters, not bytes. KvAlertLayout turns those lines and the button captions into pixel
 * positions. ALERT computes that layout in the dialog's init callback, once the font's character
 * height and text widths can be measured, then sets the focus in the start callback; the pressed
 * button's number is stored in Cargo and returned. MSGRUN runs its action from the start callback
 * and then ends the dialog, with the caption centred by XPADC.
 */
#include "function/alert.h"

#include "classes/button.h"
#include "classes/dialog.h"
#include "classes/font.h"
#include "classes/iconctrl.h"
#include "classes/mget.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/gfx/utf8.h"
#include "platform/message_box.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace korvel {

namespace pf = platform;

namespace {

// Only blanks and tabs are removed, so a stray CR or other whitespace stays at the end.
std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    // A text made only of blanks and tabs trims to an empty string.
    if (a == std::string::npos) return {};
    return trim_right(s.substr(a));
}

// Where the text is `n` characters after byte `at` (its end when fewer are left).
std::size_t chars_ahead(const std::string& text, std::size_t at, std::size_t n) {
    // Each step jumps to the next character start, so a multi-byte character counts as one, and
    // the result never passes the text's end.
    for (; n > 0 && at < text.size(); --n)
        at = pf::gfx::next_char_start(text, at);
    return at;
}

// One paragraph (no line breaks) wrapped into lines of at most `width` characters; no line ends
// inside a character.
void wrap(const std::string& para, std::size_t width, std::vector<std::string>& out) {
    std::size_t at = 0;
    // An empty paragraph still yields one empty line, so two line breaks in a row keep a blank
    // line in the message.
    if (para.empty()) {
        out.emplace_back();
        return;
    }
    while (at < para.size()) {
        const std::size_t limit = chars_ahead(para, at, width);
        // The rest fits within the width, so it becomes the last line.
        if (limit >= para.size()) {
            out.push_back(trim_right(para.substr(at)));
            break;
        }
        // The last blank within the width ends the line; a word longer than the width is cut.
        std::size_t cut = para.rfind(' ', limit);
        std::size_t next;
        // rfind starts at limit itself, so a blank just after the width-th character still breaks
        // there: width 5 and "abcde fg" give "abcde" and "fg". With no usable blank, "abcdefgh" is
        // cut into "abcde" and "fgh".
        if (cut == std::string::npos || cut <= at) {
            cut = limit;
            next = cut;
        } else {
            // Only the one blank at the cut is skipped; any further blanks stay at the start of
            // the next line, because only the right side is trimmed.
            next = cut + 1;
        }
        out.push_back(trim_right(para.substr(at, cut - at)));
        at = next;
    }
}

} // namespace

std::vector<std::string> KvMemoLines(const std::string& cText, std::size_t nWidth) {
    std::vector<std::string> lines;
    // A width of 0 would never advance chars_ahead, so it is treated as 1.
    if (nWidth == 0) nWidth = 1;
    std::size_t at = 0;
    while (at < cText.size()) {
        std::size_t end = cText.find_first_of("\r\n", at);
        const std::string para = cText.substr(at, end == std::string::npos ? end : end - at);
        wrap(para, nWidth, lines);
        if (end == std::string::npos) break;
        // CR LF counts as one break. A trailing break adds no empty line: "a\r\n\r\nb" gives "a",
        // "", "b", while "a\r\n" gives only "a". An empty text gives no lines at all.
        at = end +
             ((cText[end] == '\r' && end + 1 < cText.size() && cText[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

KvAlertGeometry KvAlertLayout(const std::string& cMessage, std::vector<std::string> aOptions,
                              const std::string& cTitle, int nDefault, int nChrHeight,
                              const std::function<int(const std::string&)>& measure) {
    // Every width stays within the platform's coordinate range, however long the texts or the
    // list of captions.
    const auto width = [&measure](const std::string& s) {
        return std::clamp(measure(s), 0, kMaxAlertWidth);
    };
    const auto capped = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, -kMaxAlertWidth, kMaxAlertWidth));
    };
    KvAlertGeometry g;
    // Without captions there would be no button to focus and no way to answer: one "&OK".
    if (aOptions.empty()) aOptions = {"&OK"};
    g.aCaptions = aOptions;
    g.aLines = KvMemoLines(cMessage, 254);
    for (const std::string& l : g.aLines)
        g.cText += l + "\r\n";

    // Example: 30 lines at 16 pixels make 480, which is over 400, so the height becomes 400 with a
    // vertical scroll bar. Once either scroll bar is on, the height is at least 100.
    int h = static_cast<int>(g.aLines.size()) * nChrHeight;
    int w = 0;
    for (const std::string& l : g.aLines)
        w = std::max(w, width(l));
    w += 10;
    if (h > 400) {
        h = 400;
        g.lVScroll = true;
    }
    // A text area wider than 500 pixels gets both scroll bars.
    if (w > 500) {
        w = 500;
        g.lHScroll = true;
        g.lVScroll = true;
    }
    if (g.lVScroll) h = std::max(h, 100);
    g.nTextWidth = w;
    g.nTextHeight = h;

    const long long n = static_cast<long long>(aOptions.size());
    int d = std::max(w + 80, width(cTitle) + 80);
    int b = 100;
    for (const std::string& c : aOptions)
        b = std::max(b, width(c) + 50);
    g.nBtnWidth = b;
    g.nBtnTop = std::max(h, 20) + 50;
    g.nBtnHeight = static_cast<int>(1.7 * nChrHeight);
    g.nDlgHeight = static_cast<int>(1.7 * nChrHeight + g.nBtnTop + 50);
    // The row's width is the buttons plus 7 pixels per gap and edge. Three 100-pixel buttons need
    // 300 + 35 = 335, so a narrower dialog grows to 345.
    const long long total = n * b + (n + 2) * 7;
    if (total > d) d = capped(total + 10);
    g.nDlgWidth = d;
    // A row wider than the widest dialog runs on past its right edge, each button within the
    // coordinate range.
    const long long left = (d - n * b - (n + 14)) / 2;
    // Buttons step by their width plus 7. With d = 345, n = 3 and b = 100, the row starts at (345
    // - 300 - 17) / 2 = 14, so the buttons sit at 14, 121 and 228.
    for (long long i = 0; i < n; ++i)
        g.aBtnLeft.push_back(capped(left + i * (b + 7)));

    // The control at position nDefault + 1 of the list (text area, then the buttons).
    if (nDefault < 0 || nDefault + 1 > n + 1)
        g.nFocus = 1;
    else
        g.nFocus = nDefault;
    return g;
}

int ALERT(const Value& cMessage, const std::vector<std::string>& aOptions, Opt<std::string> cTitle,
          Opt<int> nDefault, const Value& cnIcon) {
    KvScope scope("ALERT");
    const std::string title = cTitle.value_or("Attention");
    std::string message;
    if (cMessage.IsAbsent())
        message = "Alert dialog box";
    else if (cMessage.IsText())
        message = cMessage.AsText();
    else
        message = CVALTOCHAR(cMessage);
    const Value icon = cnIcon.IsAbsent() ? Value(pf::system_icon::exclamation) : cnIcon;

    std::shared_ptr<TFont> font = TFont::New(GETSYSFONT(), 0, -14);
    // The alert is no parent for the program's later controls.
    const std::shared_ptr<TWindow> default_parent = GETWNDDEFAULT();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, title, Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, font, std::nullopt, 300, 150);
    // No button sets Cargo when the dialog is closed another way, so this 0 is what ALERT returns
    // then.
    dlg->Cargo = Value(0);
    dlg->lHelpIcon = false;

    std::shared_ptr<TMultiGet> text;
    std::vector<std::shared_ptr<TButton>> buttons;
    KvAlertGeometry g;
    // The button closures hold the dialog only weakly, so they never keep it alive; a press after
    // it is gone does nothing.
    std::weak_ptr<TDialog> weak = dlg;

    // The layout waits until here because character height and text widths need the live window.
    // The callbacks capture the locals by reference, which is why they are cleared after Activate.
    dlg->bInit = [&](TWindow& w) {
        const int chr = w.nGetChrHeight();
        g = KvAlertLayout(message, aOptions, title, nDefault.value_or(1), chr,
                          [&w, &font](const std::string& s) { return w.GetWidth(s, font); });
        auto ico = std::make_shared<TIconCtrl>();
        ico->New(g.nIconTop, g.nIconLeft, icon, w.Self());
        text = std::make_shared<TMultiGet>();
        text->New(g.nTextTop, g.nTextLeft, g.cText, w.Self(), g.nTextWidth, g.nTextHeight, font,
                  g.lVScroll, g.lHScroll, GETSYSCOLOR(18), GETSYSCOLOR(15));
        // A selection of 0,0 is posted when the text area gains focus, so the message is not left
        // fully selected.
        text->bGotFocus = [](TWindow& t) { pf::post_message(t.hWnd, pf::edit_msg::set_sel, 0, 0); };
        for (std::size_t i = 0; i < g.aCaptions.size(); ++i) {
            auto btn = std::make_shared<TButton>();
            // Buttons are numbered from 1, which leaves 0 for a dialog closed without one.
            const int number = static_cast<int>(i) + 1;
            btn->New(
                g.nBtnTop, g.aBtnLeft[i], g.aCaptions[i], w.Self(),
                [weak, number](TButton&) {
                    if (auto d = weak.lock()) {
                        d->Cargo = Value(number);
                        d->End();
                    }
                },
                g.nBtnWidth, g.nBtnHeight, std::nullopt, font, false, true);
            buttons.push_back(btn);
        }
        w.Move(0, 0, g.nDlgWidth, g.nDlgHeight, true);
        WNDCENTER(w.hWnd);
        return false; // the start callback places the focus
    };
    dlg->bStart = [&](const Value&) {
        // A focus number outside 0 to the button count moves the focus nowhere.
        if (g.nFocus == 0 && text && text->hWnd)
            text->SetFocus();
        else if (g.nFocus >= 1 && g.nFocus <= static_cast<int>(buttons.size()))
            buttons[static_cast<std::size_t>(g.nFocus - 1)]->SetFocus();
    };
    dlg->Activate(dlg->bLClicked, dlg->bMoved, dlg->bPainted, false, dlg->bValid, true, dlg->bInit);
    // The parent saved before the dialog is restored, so the alert's window does not remain the
    // default.
    SETWNDDEFAULT(default_parent);
    dlg->bInit = {};
    dlg->bStart = {};
    font->End();
    return static_cast<int>(dlg->Cargo.AsInt());
}

// ---- wait messages -------------------------------------------------------------------------

std::string XPADC(const std::string& cText, Handle hDC, int nWidth) {
    const std::string text = trim(cText);
    pf::Size text_size, blank;
    pf::get_text_extent(hDC, text, &text_size);
    pf::get_text_extent(hDC, " ", &blank);
    // No wider than the platform's coordinates reach.
    nWidth = std::min(nWidth, kMaxAlertWidth);
    // When the text is already as wide, or a blank has no width (which would divide by zero), the
    // trimmed text is returned unpadded.
    if (nWidth <= text_size.width || blank.width <= 0) return text;
    const std::size_t total =
        text.size() + static_cast<std::size_t>((nWidth - text_size.width) / blank.width);
    // Example: a width of 100, text of 40 and a blank of 4 pixels add 15 blanks, 7 on the left and
    // 8 on the right.
    const std::size_t left = (total - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(total - text.size() - left, ' ');
}

void WAITSECONDS(double nSeconds) {
    // Not a number, or no time (infinity included: no wait could end): no wait at all.
    if (!std::isfinite(nSeconds) || nSeconds <= 0) return;
    const auto ms = static_cast<std::uint64_t>(1000 * std::min(nSeconds, kMaxWaitSeconds));
    const std::uint64_t start = pf::tick_count();
    if (pf::clock_kind() == pf::ClockKind::Virtual) {
        // A virtual clock moves only when told: the time passes at once.
        pf::advance_clock(ms);
        return;
    }
    // The wait polls every millisecond against the tick count, so it ends within about a
    // millisecond of the target and handles no messages meanwhile.
    while (pf::tick_count() - start < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void STOPUNTIL(const std::function<bool()>& bCondition) {
    // The condition is checked before any wait, so one that is already true returns without
    // handling a single message.
    while (!bCondition()) {
        WAITMESSAGE();
        SYSREFRESH();
    }
}

void MSGRUN(Opt<std::string> cCaption, Opt<std::string> cTitle,
            std::function<void(TDialog&)> bAction) {
    KvScope scope("MSGRUN");
    const std::string caption = cCaption.value_or("Please, wait...");
    if (!bAction) bAction = [](TDialog&) { WAITSECONDS(1); };
    const std::shared_ptr<TWindow> default_parent = GETWNDDEFAULT();
    auto dlg = std::make_shared<TDialog>();
    // Without a title, the dialog is 3 rows high and four columns wider than the caption, with no
    // caption bar.
    if (!cTitle) {
        dlg->New(0, 0, 3, static_cast<int>(pf::gfx::count_chars(caption)) + 4, "", Value{},
                 std::nullopt, false, 0x80u | WS_POPUP);
    } else {
        // Columns are characters, however many bytes each takes.
        const int cols = static_cast<int>(std::max(pf::gfx::count_chars(caption),
                                                   pf::gfx::count_chars(*cTitle))) +
                         4;
        // A title needs a caption bar to be seen.
        dlg->New(0, 0, 4, cols, *cTitle, Value{}, std::nullopt, false,
                 0x80u | WS_POPUP | WS_CAPTION);
    }
    dlg->cMsg = caption;
    std::weak_ptr<TDialog> weak = dlg;
    // The action runs only once the dialog has started, so its caption is on screen; afterwards
    // the dialog ends and pending messages are handled.
    dlg->bStart = [weak, bAction](const Value&) {
        if (auto d = weak.lock()) {
            bAction(*d);
            d->End();
            SYSREFRESH();
        }
    };
    dlg->Activate(
        {}, {},
        [caption](Handle hDC, const std::string&, TWindow& w) {
            const int width = w.nWidth();
            w.Say(11, 0, XPADC(caption, hDC, width), std::nullopt, std::nullopt, nullptr, true,
                  true);
        },
        true);
    SETWNDDEFAULT(default_parent);
}

void MSGWAIT(Opt<std::string> cCaption, Opt<std::string> cTitle, Opt<double> nSeconds) {
    const double seconds = nSeconds.value_or(4);
    // The seconds are copied into the action, which outlives this call's parameters.
    MSGRUN(std::move(cCaption), std::move(cTitle), [seconds](TDialog&) { WAITSECONDS(seconds); });
}

} // namespace korvel
