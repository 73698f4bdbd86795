// Basic types and constants of the framework's native side.
#pragma once

#include <cstdint>
#include <optional>

namespace korvel {

// Native handles (windows, device contexts, graphics objects, menus, procedures...) travel as
// plain 32-bit numbers; 0 means none.
using Handle = std::uint32_t;
// Message parameters and results are 64 bits wide so that an address fits; decoding reads the
// low words as described for each message.
using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;
using Msg = std::uint32_t;
// A colour 0x00BBGGRR.
using Color = std::uint32_t;

// A handler's answer: a number answers the message; absent asks for default processing.
using HResult = std::optional<LResult>;

template <class T> using Opt = std::optional<T>;

// Where a call is written: the source file and line of the call expression. As the defaulted
// last parameter of a function, it is the place of each call of that function, without the
// caller writing anything; the resource registry builds its call chains from it
// (function/resources.h). (Compiler builtins: not every standard library we build with has
// std::source_location.)
struct KvCallLine {
    const char* cFile;
    unsigned nLine;
    constexpr KvCallLine(const char* cFile_ = __builtin_FILE(), unsigned nLine_ = __builtin_LINE())
        : cFile(cFile_), nLine(nLine_) {}
};

constexpr int LOWORD(std::uint64_t v) {
    return static_cast<int>(v & 0xFFFF);
}
constexpr int HIWORD(std::uint64_t v) {
    return static_cast<int>((v >> 16) & 0xFFFF);
}
constexpr int LOWORD_SIGNED(std::uint64_t v) {
    return static_cast<std::int16_t>(v & 0xFFFF);
}
constexpr int HIWORD_SIGNED(std::uint64_t v) {
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}
constexpr LParam MAKELONG(int lo, int hi) {
    return static_cast<LParam>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                               ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16));
}

// The header of a common-control notification (the last parameter of WM_NOTIFY points at it).
struct NotifyHeader {
    Handle hwndFrom = 0;
    std::uint64_t idFrom = 0;
    int code = 0;
};

// Window messages.
constexpr Msg WM_CREATE = 0x0001;
constexpr Msg WM_DESTROY = 0x0002;
constexpr Msg WM_MOVE = 0x0003;
constexpr Msg WM_SIZE = 0x0005;
constexpr Msg WM_ACTIVATE = 0x0006;
constexpr Msg WM_SETFOCUS = 0x0007;
constexpr Msg WM_KILLFOCUS = 0x0008;
constexpr Msg WM_ENABLE = 0x000A;
constexpr Msg WM_SETREDRAW = 0x000B;
constexpr Msg WM_SETTEXT = 0x000C;
constexpr Msg WM_GETTEXT = 0x000D;
constexpr Msg WM_GETTEXTLENGTH = 0x000E;
constexpr Msg WM_PAINT = 0x000F;
constexpr Msg WM_CLOSE = 0x0010;
constexpr Msg WM_QUERYENDSESSION = 0x0011;
constexpr Msg WM_QUIT = 0x0012;
constexpr Msg WM_ERASEBKGND = 0x0014;
constexpr Msg WM_SHOWWINDOW = 0x0018;
constexpr Msg WM_SETCURSOR = 0x0020;
constexpr Msg WM_GETMINMAXINFO = 0x0024;
constexpr Msg WM_ICONERASEBKGND = 0x0027;
constexpr Msg WM_NEXTDLGCTL = 0x0028;
constexpr Msg WM_DRAWITEM = 0x002B;
constexpr Msg WM_MEASUREITEM = 0x002C;
constexpr Msg WM_SETFONT = 0x0030;
constexpr Msg WM_GETFONT = 0x0031;
constexpr Msg WM_QUERYDRAGICON = 0x0037;
constexpr Msg WM_COMMNOTIFY = 0x0044;
constexpr Msg WM_NOTIFY = 0x004E;
constexpr Msg WM_HELP = 0x0053;
constexpr Msg WM_CONTEXTMENU = 0x007B;
constexpr Msg WM_SETICON = 0x0080;
constexpr Msg WM_NCCREATE = 0x0081;
constexpr Msg WM_NCDESTROY = 0x0082;
constexpr Msg WM_NCCALCSIZE = 0x0083;
constexpr Msg WM_NCHITTEST = 0x0084;
constexpr Msg WM_NCPAINT = 0x0085;
constexpr Msg WM_NCACTIVATE = 0x0086;
constexpr Msg WM_GETDLGCODE = 0x0087;
constexpr Msg WM_NCMOUSEMOVE = 0x00A0;
constexpr Msg WM_NCLBUTTONDOWN = 0x00A1;
constexpr Msg WM_NCLBUTTONUP = 0x00A2;
constexpr Msg WM_KEYDOWN = 0x0100;
constexpr Msg WM_KEYUP = 0x0101;
constexpr Msg WM_CHAR = 0x0102;
constexpr Msg WM_SYSKEYDOWN = 0x0104;
constexpr Msg WM_SYSKEYUP = 0x0105;
constexpr Msg WM_SYSCHAR = 0x0106;
constexpr Msg WM_INITDIALOG = 0x0110;
constexpr Msg WM_COMMAND = 0x0111;
constexpr Msg WM_SYSCOMMAND = 0x0112;
constexpr Msg WM_TIMER = 0x0113;
constexpr Msg WM_HSCROLL = 0x0114;
constexpr Msg WM_VSCROLL = 0x0115;
constexpr Msg WM_INITMENU = 0x0116;
constexpr Msg WM_INITMENUPOPUP = 0x0117;
constexpr Msg WM_MENUSELECT = 0x011F;
constexpr Msg WM_MENUCHAR = 0x0120;
constexpr Msg WM_ENTERIDLE = 0x0121;
constexpr Msg WM_CTLCOLORMSGBOX = 0x0132;
constexpr Msg WM_CTLCOLOREDIT = 0x0133;
constexpr Msg WM_CTLCOLORLISTBOX = 0x0134;
constexpr Msg WM_CTLCOLORBTN = 0x0135;
constexpr Msg WM_CTLCOLORDLG = 0x0136;
constexpr Msg WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr Msg WM_CTLCOLORSTATIC = 0x0138;
constexpr Msg WM_MOUSEMOVE = 0x0200;
constexpr Msg WM_LBUTTONDOWN = 0x0201;
constexpr Msg WM_LBUTTONUP = 0x0202;
constexpr Msg WM_LBUTTONDBLCLK = 0x0203;
constexpr Msg WM_RBUTTONDOWN = 0x0204;
constexpr Msg WM_RBUTTONUP = 0x0205;
constexpr Msg WM_RBUTTONDBLCLK = 0x0206;
constexpr Msg WM_MBUTTONDOWN = 0x0207;
constexpr Msg WM_MBUTTONUP = 0x0208;
constexpr Msg WM_MOUSEWHEEL = 0x020A;
constexpr Msg WM_PARENTNOTIFY = 0x0210;
constexpr Msg WM_CAPTURECHANGED = 0x0215;
constexpr Msg WM_DROPFILES = 0x0233;
constexpr Msg WM_MOUSEHOVER = 0x02A1;
constexpr Msg WM_MOUSELEAVE = 0x02A3;
constexpr Msg WM_QUERYNEWPALETTE = 0x030F;
constexpr Msg WM_PALETTECHANGED = 0x0311;
constexpr Msg WM_DDE_INITIATE = 0x03E0;
constexpr Msg WM_DDE_TERMINATE = 0x03E1;
constexpr Msg WM_DDE_ACK = 0x03E4;
constexpr Msg WM_DDE_EXECUTE = 0x03E8;
constexpr Msg WM_USER = 0x0400;

// The edit field's notice that its text changed (the high word of WM_COMMAND's first parameter).
constexpr std::uint32_t EN_CHANGE = 0x0300;

// The framework's private messages.
constexpr Msg UM_CLICK = 0x0800;
constexpr Msg UM_SCROLLUP = 0x0801;
constexpr Msg UM_SCROLLDOWN = 0x0802;
constexpr Msg UM_SCROLLPAGEUP = 0x0803;
constexpr Msg UM_SCROLLPAGEDOWN = 0x0804;
constexpr Msg UM_CHANGE = 0x0805;
constexpr Msg UM_COLOR = 0x0806;
constexpr Msg UM_DRAWITEM = 0x0808;
constexpr Msg UM_LOSTFOCUS = 0x0809;
constexpr Msg UM_THUMBPOS = 0x080A;
constexpr Msg UM_HELPF1 = 0x080D;
constexpr Msg UM_THUMBTRACK = 0x080E;
constexpr Msg UM_DROPOVER = 0x080F;
constexpr Msg UM_CHANGEFOCUS = 0x0810;
constexpr Msg UM_ASYNCSELECT = 0x0811;
constexpr Msg UM_CLOSEUP = 0x0812;
constexpr Msg UM_TASKBAR = 0x0813;

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr std::uint32_t WS_HSCROLL = 0x00100000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_DBLCLKS = 0x0008;
constexpr std::uint32_t CS_GLOBALCLASS = 0x4000;
constexpr std::uint32_t CS_DROPSHADOW = 0x00020000;

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

constexpr std::uint32_t SC_CLOSE = 0xF060;
constexpr std::uint32_t SC_MINIMIZE = 0xF020;
constexpr std::uint32_t SC_MAXIMIZE = 0xF030;
constexpr std::uint32_t SC_RESTORE = 0xF120;
constexpr std::uint32_t SC_KEYMENU = 0xF100;

constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F6 = 0x75;
constexpr int VK_F10 = 0x79;

} // namespace korvel
