/*
 * Builds message boxes from framework values. Each box turns its arguments into a text and a title
 * through texts and KvMsgText, then shows a native box owned by the active window, with the style
 * for its kind. KvMsgYesNo compares the pressed button with the Yes id. KvMsgAbout sends the same
 * two texts to the about box. Beeps go straight to the platform, and KvBeeps reads its record of
 * them.
 */
#include "winapi/msgbox.h"

#include "function/resources.h"
#include "platform/message_box.h"
#include "platform/window_system.h"
#include "winapi/wndfunc.h"

#include <cmath>
#include <cstdio>

namespace korvel {

namespace pf = platform;

namespace {

constexpr int mb_info = 64, mb_alert = 48, mb_stop = 16, mb_yes_no = 36;
// The answer for the Yes button, as listed with MESSAGEBOX.
constexpr int id_yes = 6;

// Text and title under the argument rules.
struct BoxTexts {
    std::string text;
    std::string title;
};

BoxTexts texts(const ValueList& args, const char* default_title) {
    BoxTexts t{"", default_title};
    if (!args.empty()) t.text = KvMsgText(args[0]);
    // With three or more arguments the title keeps its default and only the first argument is
    // shown: ("a", "b", "c") gives text "a" under the default title.
    if (args.size() == 2) t.title = KvMsgText(args[1]);
    return t;
}

int show(const ValueList& args, const char* default_title, int style) {
    const BoxTexts t = texts(args, default_title);
    return MESSAGEBOX(GETACTIVEWINDOW(), t.text, t.title, style);
}

} // namespace

int MESSAGEBOX(Handle hWnd, const std::string& cText, const std::string& cTitle, int nStyle) {
    // An absent answer becomes 0, which no button uses.
    return pf::message_box(hWnd, cText, cTitle, static_cast<std::uint32_t>(nStyle)).value_or(0);
}

bool SHELLABOUT(const std::string& cApp, const std::string& cOther, Handle hWnd) {
    return pf::about_box(hWnd, cApp, cOther);
}

std::string KvMsgText(const Value& x) {
    if (x.IsAbsent()) return "nil";
    if (x.IsText()) return x.AsText();
    if (x.IsLogical()) return x.AsLogical() ? ".T." : ".F.";
    if (x.IsDate()) return CVALTOCHAR(x);
    if (x.IsNumber()) {
        // Whole numbers as integers, anything else as a floating value with six decimals.
        const double d = x.AsNumber();
        // 400 bytes hold "%f" of the largest double: about 309 integer digits, a sign and six
        // decimals.
        char buf[400];
        // Whole finite values below 9.2e18 in size fit a long long and print as integers: 3.0
        // gives "3", 2.5 gives "2.500000", and 1e19 or an infinity take the "%f" branch.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
        else
            std::snprintf(buf, sizeof buf, "%f", d);
        return buf;
    }
    if (x.IsObject()) return "Object";
    if (x.IsList()) return "Array";
    return "ValtoChar not suported type yet";
}

void KvMsgInfo(const ValueList& aArgs) {
    show(aArgs, "Information", mb_info);
}
void KvMsgAlert(const ValueList& aArgs) {
    show(aArgs, "Alert", mb_alert);
}
void KvMsgStop(const ValueList& aArgs) {
    show(aArgs, "Stop", mb_stop);
}
bool KvMsgYesNo(const ValueList& aArgs) {
    return show(aArgs, "Select an option", mb_yes_no) == id_yes;
}
void KvMsgAbout(const ValueList& aArgs) {
    const BoxTexts t = texts(aArgs, "About");
    SHELLABOUT(t.text, t.title, GETACTIVEWINDOW());
}

void MESSAGEBEEP(int nType) {
    pf::message_beep(static_cast<std::uint32_t>(nType));
}

void MSGBEEP() {
    // Type 0 is the simple beep.
    MESSAGEBEEP(0);
}

std::vector<int> KvBeeps() {
    std::vector<int> out;
    for (std::uint32_t b : pf::beeps())
        out.push_back(static_cast<int>(b));
    return out;
}

} // namespace korvel
