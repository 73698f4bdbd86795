// TComboBox: a combo box over the platform's "COMBOBOX", positions 1-based. Its items are values
// of any kind, shown as their text. Without lEditable it is a drop-down list: the value (bSetGet)
// is the selected item's value. With lEditable its field takes text and completes it to the
// first item that starts with it; the value is then the item's value when the field names an
// item exactly, else the field's text. The value is stored whenever the user changes it, before
// bChange runs.
#pragma once

#include "base/value.h"
#include "classes/control.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TComboBox : public TControl {
public:
    std::string ClassName() const override { return "TCOMBOBOX"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TCOMBOBOX" || TControl::IsKindOf(cName);
    }

    // The rows' texts.
    std::vector<std::string> aItems;
    bool lEditable = false;
    bool lSort = false;
    bool lChangePending = false; // a change of the field's text is posted, not yet handled
    // "aItems", then the control's published properties.
    const std::vector<std::string>& aProperties() const override;

    // The arguments of New by name (designated initializers, in this order):
    //     oCbx->New({.nRow = 1, .nCol = 2, .bSetGet = ..., .aItems = {"a", "b"}, .oWnd = oWnd})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Callback<Opt<Value>> bSetGet = {};
        ValueList aItems = {};
        Opt<int> nWidth = std::nullopt;  // pixels; default 120
        Opt<int> nHeight = std::nullopt; // pixels, the field and the dropped list; default 120
        std::shared_ptr<TWindow> oWnd = nullptr;
        Callback<> bChange = {};
        std::shared_ptr<TFont> oFont = nullptr;
        bool lPixel = false; // nRow and nCol in pixels rather than rows (18) and columns (6)
        bool lEditable = false;
        bool lSort = false;
        Callback<> bWhen = {};
        Callback<TWindow&> bValid = {};
    };
    TComboBox& New(NewArgs a, KvCallLine nCalledFrom = {});
    // A combo box control of a dialog template (its style decides lEditable).
    TComboBox& ReDefine(Opt<std::uint64_t> nId, Callback<Opt<Value>> bSetGet = {},
                        ValueList aItems = {}, std::shared_ptr<TWindow> oWnd = nullptr,
                        Callback<> bChange = {}, Callback<> bWhen = {},
                        Callback<TWindow&> bValid = {});

    void Add(const Value& xItem);
    void SetItems(ValueList aNewItems);
    void SetItems(std::vector<std::string> aNewItems);
    // The items as the values they were given (texts where aItems was changed directly since).
    ValueList aValues() const;
    // Selects row n (1-based); 0 selects nothing.
    void Select(int n);
    // The selected row (1-based), 0 when none.
    int GetPos() const;
    int Len() const { return static_cast<int>(aItems.size()); }
    // The field's text.
    std::string GetText() const;
    Value GetValue() const;
    // Selects the item equal to the value; an editable combo box shows any other value's text.
    void SetValue(const Value& xValue);
    // Drops the list down or closes it.
    void ShowDropDown(bool lShow);
    bool IsDropped() const;

    void Change() override;
    void Initiate(Handle hDlg) override;
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;

private:
    int nPending_ = 0;
    std::string cPendingText_;
    ValueList aValues_;
    void Fill();
    void FromSetGet();
};

} // namespace korvel
