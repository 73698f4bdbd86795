// TDialog: dialog windows built from in-memory templates, modal or modeless.
#pragma once

#include "classes/control.h"
#include "classes/window.h"

#include <memory>
#include <string>

namespace korvel {

class TDialog : public TWindow {
public:
    std::string ClassName() const override { return "TDIALOG"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TDIALOG" || TWindow::IsKindOf(cName);
    }
    std::shared_ptr<TDialog> SelfDialog() { return SharedAs<TDialog>(); }

    // ---- members -------------------------------------------------------------------------
    Value cResName;            // resource name or number; absent for an in-memory template
    Opt<std::string> cResData; // a ready-made template used instead of building one (modal)
    Handle hResources = 0;
    bool lCentered = false;
    bool lModal = true;
    bool lModify = true;
    Callback<const Value&> bStart;
    Opt<bool> lHelpIcon;
    bool lResize16 = false;
    bool lTransparent = false;
    Callback<bool, TDialog&> bNcActivate;
    Callback<TDialog&> bDialogWhen; // bWhen of Activate: may refuse the dialog

    // ---- construction --------------------------------------------------------------------
    // The arguments of New by name, each with New's default, so that a program names only
    // the ones it gives (designated initializers, in this order):
    //     oDlg->New({.cCaption = "Find", .oWnd = oWnd, .nWidth = 300, .nHeight = 120})
    struct NewArgs {
        Opt<int> nTop = std::nullopt;
        Opt<int> nLeft = std::nullopt;
        Opt<int> nBottom = std::nullopt;
        Opt<int> nRight = std::nullopt;
        Opt<std::string> cCaption = std::nullopt;
        Value cResName = {};
        Opt<Handle> hResources = std::nullopt;
        bool lVbx = false;
        Opt<std::uint32_t> nStyle = std::nullopt;
        Opt<Color> nClrText = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        std::shared_ptr<TBrush> oBrush = nullptr;
        std::shared_ptr<TWindow> oWnd = nullptr;
        bool lPixels = false;
        IconArg oIcon = nullptr;
        std::shared_ptr<TFont> oFont = nullptr;
        Opt<int> nHelpId = std::nullopt;
        int nWidth = 0;
        int nHeight = 0;
        bool lTransparent = false;
    };

    TDialog& New(NewArgs a, KvCallLine nCalledFrom = {});
    TDialog& New(Opt<int> nTop = std::nullopt, Opt<int> nLeft = std::nullopt,
                 Opt<int> nBottom = std::nullopt, Opt<int> nRight = std::nullopt,
                 Opt<std::string> cCaption = std::nullopt, Value cResName = {},
                 Opt<Handle> hResources = std::nullopt, bool lVbx = false,
                 Opt<std::uint32_t> nStyle = std::nullopt, Opt<Color> nClrText = std::nullopt,
                 Opt<Color> nClrBack = std::nullopt, std::shared_ptr<TBrush> oBrush = nullptr,
                 std::shared_ptr<TWindow> oWnd = nullptr, bool lPixels = false,
                 IconArg oIcon = nullptr, std::shared_ptr<TFont> oFont = nullptr,
                 Opt<int> nHelpId = std::nullopt, int nWidth = 0, int nHeight = 0,
                 bool lTransparent = false, KvCallLine nCalledFrom = {});
    TDialog& Define(int nTop, int nLeft, int nBottom, int nRight, Opt<std::string> cCaption,
                    Opt<std::uint32_t> nStyle, bool lVbx = false,
                    Opt<Color> nClrText = std::nullopt, Opt<Color> nClrBack = std::nullopt,
                    std::shared_ptr<TBrush> oBrush = nullptr, KvCallLine nCalledFrom = {});

    // ---- running -------------------------------------------------------------------------
    // Shows the dialog; a modal one returns when it has ended, with the outcome in nResult.
    // (This hides TWindow's Activate, whose arguments a dialog does not take.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    void Activate(Callback<int, int, int, TWindow&> bLClicked = {}, Callback<int, int> bMoved = {},
                  Callback<Handle, const std::string&, TWindow&> bPainted = {},
                  bool lCentered = false, Callback<TWindow&> bValid = {}, bool lModal = true,
                  Callback<TWindow&> bInit = {}, Callback<int, int, int, TWindow&> bRClicked = {},
                  Callback<TDialog&> bWhen = {}, bool lResize16 = false,
                  KvCallLine nCalledFrom = {});
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    bool End(int nResult);
    bool End() override {
        return End(2);
    }
    HResult Close(WParam nResult) override;
    // Binds the dialog to its window when the dialog manager initialises it.
    virtual bool Initiate(Handle hWndFocus, Handle hDlg);
    std::string cToChar(Handle hWndOwner);
    void DefControl(std::shared_ptr<TWindow> oCtl) override;
    Handle GetHotPos(int nChar, Handle hWndExclude = 0) override;
    Handle GetItem(int nId) const;
    void SetFont(std::shared_ptr<TFont> oFont) override;
    void SetControl(std::shared_ptr<TWindow> oCtl);
    void ChangeFocus();
    void Help95();
    bool lModalDialog() const override {
        return lModal;
    }

    // ---- handlers ------------------------------------------------------------------------
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
    HResult Command(WParam nWParam, LParam nLParam) override;
    HResult CtlColor(Handle hWndCtl, Handle hDC) override;
    virtual HResult Display();
    HResult Paint() override;
    HResult EraseBkGnd(Handle hDC) override;
    HResult KeyDown(int nKey, std::int64_t nFlags) override;
    HResult KeyChar(int nKey, std::int64_t nFlags) override;
    HResult MouseMove(int nRow, int nCol, int nFlags) override;
    HResult SysCommand(WParam nCmd, LParam nLParam) override;
    HResult Help(WParam nWParam, LParam pHelpInfo) override;
    HResult GotFocus(Handle hWndOld) override;
    HResult LostFocus(Handle hWndNew) override;
    HResult NcActivate(bool lActive) override;
    HResult QueryEndSession() override;
    HResult Destroy() override;
    void AdjTop() override;

private:
    bool PassesEscape() const;
};

// ---- native side of dialogs ----------------------------------------------------------------

// Settings: Esc ends dialogs owned by dialogs and MDI windows (true initially); centring over
// the parent (false initially). Each returns the current setting and replaces it when given.
bool SETDIALOGESC(Opt<bool> lOn = std::nullopt);
bool SETCENTERONPARENT(Opt<bool> lOn = std::nullopt);

// The template header (values in dialog units).
std::string CDLG2CHR(int nItems, int nTop, int nLeft, int nBottom, int nRight,
                     const std::string& cCaption, std::uint32_t nStyle,
                     Opt<int> nPointSize = std::nullopt, Opt<std::string> cFaceName = std::nullopt);
std::uint32_t GETDLGBASEUNITS();
// Modal dialogs: the result code as an unsigned 16-bit number, 65535 on failure.
int DIALOGBOX(Handle hInst, const Value& cName, Handle hOwner, std::shared_ptr<TDialog> oDlg);
int DIALOGBOXINDIRECT(Handle hInst, const std::string& cTemplate, Handle hOwner,
                      std::shared_ptr<TDialog> oDlg);
// Modeless dialogs: the window, 0 on failure.
Handle CREATEDLG(Handle hInst, const Value& cName, Handle hOwner, std::shared_ptr<TDialog> oDlg);
Handle CREATEDLGINDIRECT(Handle hInst, const std::string& cTemplate, Handle hOwner,
                         std::shared_ptr<TDialog> oDlg);
bool ENDDIALOG(Handle hWnd, int nResult);
// Makes the static texts of a dialog draw over its background.
void FIXSAYS(Handle hDlg);
// The number of modal dialogs whose objects are on the stack now.
int KvModalDepth();

} // namespace korvel
