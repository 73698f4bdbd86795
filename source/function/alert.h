// The alert dialog and the wait messages.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TDialog;

// The widest an alert dialog, or a text padded by XPADC, may be: the platform's coordinates are
// 16-bit numbers.
constexpr int kMaxAlertWidth = 32767;
// The longest WAITSECONDS waits: a day.
constexpr double kMaxWaitSeconds = 86400;

// Where everything of an alert goes, computed from its texts alone (pixels).
struct KvAlertGeometry {
    std::vector<std::string> aLines; // the message split into lines
    std::string cText;               // the lines, each followed by CR LF
    int nTextTop = 25;
    int nTextLeft = 70;
    int nTextWidth = 0;
    int nTextHeight = 0;
    bool lVScroll = false;
    bool lHScroll = false;
    int nIconTop = 20;
    int nIconLeft = 18;
    int nDlgWidth = 0;
    int nDlgHeight = 0;
    int nBtnWidth = 0;
    int nBtnHeight = 0;
    int nBtnTop = 0;
    std::vector<int> aBtnLeft; // one per button
    std::vector<std::string> aCaptions;
    int nFocus = 1; // 0 the text area, n the n-th button
};

// The alert's layout: the message (split into lines of at most 254 characters at blanks), the
// button captions (none: one "&OK"), the title, the default button (0 the text area; a negative
// number or one past the last button: the first button), the dialog font's character height and
// a measure of text widths in that font.
KvAlertGeometry KvAlertLayout(const std::string& cMessage, std::vector<std::string> aOptions,
                              const std::string& cTitle, int nDefault, int nChrHeight,
                              const std::function<int(const std::string&)>& fnTextWidth);

// The message split into lines of at most nWidth characters, broken at blanks where possible,
// trailing blanks trimmed.
std::vector<std::string> KvMemoLines(const std::string& cText, std::size_t nWidth);

// Shows the alert dialog and answers the 1-based number of the button pressed, 0 when it was
// closed otherwise (Esc, the close box). The message may be any value; cnIcon: absent the
// exclamation icon, a number a system icon, a text an icon file or resource.
int ALERT(const Value& cMessage = {}, const std::vector<std::string>& aOptions = {},
          Opt<std::string> cTitle = std::nullopt, Opt<int> nDefault = std::nullopt,
          const Value& cnIcon = {});

// Shows a small dialog with cCaption (default "Please, wait...") while bAction runs with the
// dialog (default: one second passes), then closes it.
void MSGRUN(Opt<std::string> cCaption = std::nullopt, Opt<std::string> cTitle = std::nullopt,
            std::function<void(TDialog&)> bAction = {});
// MSGRUN with an action that waits nSeconds (default 4).
void MSGWAIT(Opt<std::string> cCaption = std::nullopt, Opt<std::string> cTitle = std::nullopt,
             Opt<double> nSeconds = std::nullopt);
// Lets nSeconds (default 1, at most kMaxWaitSeconds) pass without handling messages (headless:
// the clock moves on). Not a number, infinity or no time: no wait.
void WAITSECONDS(double nSeconds = 1);
// Handles messages, waiting for each, until the condition is true.
void STOPUNTIL(const std::function<bool()>& bCondition);
// The trimmed text padded with blanks on both sides so that it spans nWidth pixels (at most
// kMaxAlertWidth) in the font selected into hDC (unchanged when it is as wide already).
std::string XPADC(const std::string& cText, Handle hDC, int nWidth);

} // namespace korvel
