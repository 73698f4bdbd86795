// Message boxes: the modal boxes of the windowing system with texts made from any values, the
// about box and the beep.
//
// Every box is modal and owned by the window active at the time of the call (no owner when none
// of ours is active). The argument rules are the same for all five boxes: with no argument the
// text is "" and the title the box's default; otherwise the text is the first argument, and the
// title the second only when exactly two arguments are given.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <string>
#include <vector>

namespace korvel {

// Native wrappers.
// The id of the button pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No); 0
// when the box could not be shown.
int MESSAGEBOX(Handle hWnd, const std::string& cText, const std::string& cTitle, int nStyle);
bool SHELLABOUT(const std::string& cApp, const std::string& cOther, Handle hWnd = 0);

// A message-box argument as text: absent "nil", numbers with their digits (a fraction with six
// decimals), dates in the date format, ".T."/".F.", texts themselves, "Object", "Array", and
// "ValtoChar not suported type yet" for anything else.
std::string KvMsgText(const Value& xValue);

// The boxes, with their arguments as a list (the forms below build it).
void KvMsgInfo(const ValueList& aArgs);
void KvMsgAlert(const ValueList& aArgs);
void KvMsgStop(const ValueList& aArgs);
bool KvMsgYesNo(const ValueList& aArgs);
void KvMsgAbout(const ValueList& aArgs);

// Information (title "Information"), warning ("Alert"), error ("Stop"), a Yes/No question
// ("Select an option": true when Yes was pressed) and the about box (application text, other
// text: "About").
template <class... A> void MSGINFO(const A&... a) {
    KvMsgInfo(ValueList{Value(a)...});
}
template <class... A> void MSGALERT(const A&... a) {
    KvMsgAlert(ValueList{Value(a)...});
}
template <class... A> void MSGSTOP(const A&... a) {
    KvMsgStop(ValueList{Value(a)...});
}
template <class... A> bool MSGYESNO(const A&... a) {
    return KvMsgYesNo(ValueList{Value(a)...});
}
template <class... A> void MSGABOUT(const A&... a) {
    KvMsgAbout(ValueList{Value(a)...});
}

// The system beep for a sound type (0 the simple beep; 16, 32, 48, 64 those of the boxes).
void MESSAGEBEEP(int nType = 0);
void MSGBEEP();
// The beeps sounded so far (their sound types, oldest first): the display's bell rings them, and
// every display records them.
std::vector<int> KvBeeps();

} // namespace korvel
