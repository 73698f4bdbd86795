// TGet: a one-line edit field over the platform's "EDIT", showing and changing a value through
// its bSetGet accessor.
//
// The field shows the value as text (numbers as their text) and, after every edit, stores the
// text back (a number again when the value was a number and the text reads as one) and calls
// bChange. bValid, when it answers false, keeps the focus in the field; bWhen decides whether the
// field takes the focus.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

class TGet : public TControl {
public:
    std::string ClassName() const override { return "TGET"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TGET" || TControl::IsKindOf(cName);
    }

    bool lReadOnly = false;
    bool lPassword = false;
    int nLimit = 0; // the longest text in bytes, 0: any

    // The arguments of New by name, each with New's default:
    //     oGet->New({.nRow = 1, .nCol = 10, .bSetGet = ..., .oWnd = oWnd, .nWidth = 120})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Callback<Opt<Value>> bSetGet = {};
        std::shared_ptr<TWindow> oWnd = nullptr;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        std::shared_ptr<TFont> oFont = nullptr;
        bool lPixel = false;
        Opt<Color> nClrText = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        bool lPassword = false;
        bool lReadOnly = false;
        bool lCenter = false;
        bool lRight = false;
        Callback<TWindow&> bValid = {};
        Callback<> bChange = {};
        Callback<> bWhen = {};
        Opt<std::string> cMsg = std::nullopt;
        Opt<int> nHelpId = std::nullopt;
        int nLimit = 0;
        bool lDesign = false;
    };

    TGet& New(NewArgs a, KvCallLine nCalledFrom = {});
    // A field at row nRow, column nCol (18 and 6 pixels each unless lPixel), nWidth x nHeight
    // pixels (100 x 20 by default).
    TGet& New(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt,
              Callback<Opt<Value>> bSetGet = {}, std::shared_ptr<TWindow> oWnd = nullptr,
              Opt<int> nWidth = std::nullopt, Opt<int> nHeight = std::nullopt,
              std::shared_ptr<TFont> oFont = nullptr, bool lPixel = false,
              Opt<Color> nClrText = std::nullopt, Opt<Color> nClrBack = std::nullopt,
              bool lPassword = false, bool lReadOnly = false, bool lCenter = false,
              bool lRight = false, Callback<TWindow&> bValid = {}, Callback<> bChange = {},
              Callback<> bWhen = {}, Opt<std::string> cMsg = std::nullopt,
              Opt<int> nHelpId = std::nullopt, int nLimit = 0, bool lDesign = false,
              KvCallLine nCalledFrom = {});
    // The edit field nId of a dialog template.
    TGet& ReDefine(Opt<std::uint64_t> nId, Callback<Opt<Value>> bSetGet = {},
                   std::shared_ptr<TWindow> oWnd = nullptr, Opt<int> nHelpId = std::nullopt,
                   Opt<Color> nClrText = std::nullopt, Opt<Color> nClrBack = std::nullopt,
                   std::shared_ptr<TFont> oFont = nullptr, Callback<TWindow&> bValid = {},
                   Callback<> bChange = {}, Callback<> bWhen = {}, bool lReadOnly = false,
                   Opt<std::string> cMsg = std::nullopt);

    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
    // The field's text now, and a new one (which is stored through bSetGet like typing).
    std::string cText() const;
    void cText(const std::string& cNew);
    // Shows the value bSetGet answers now.
    void Refresh(bool lErase = true) override;
    // Stores the text through bSetGet and calls bChange (after every edit).
    void Change() override;
    void SetReadOnly(bool lOn = true);
    // Selects bytes [nStart, nEnd) of the text (-1: to its end).
    void SetSel(int nStart, int nEnd);

    // The value as the field shows it.
    static std::string ValueText(const Value& v);
    // The text as a value of the kind `like` is (a number when `like` is one and the text reads
    // as one; the text otherwise).
    static Value TextValue(const std::string& cText, const Value& like);

protected:
    bool lShowing = false; // the text is being set from the value: no store back
    void ShowValue();
};

} // namespace korvel
