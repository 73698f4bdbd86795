// TListBox: a list over the platform's "LISTBOX", positions 1-based. Its items are values of any
// kind, shown as their text; with lMultiple the user selects several rows (Ctrl/Shift+click,
// Shift+arrows) and aSelections() answers them. The value (bSetGet) is the selected item's value,
// or the list of the selected items' values with lMultiple; it is stored whenever the user
// changes the selection, before bChange runs. A double click calls bLDblClick.
#pragma once

#include "base/value.h"
#include "classes/control.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TListBox : public TControl {
public:
    std::string ClassName() const override { return "TLISTBOX"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TLISTBOX" || TControl::IsKindOf(cName);
    }

    // The rows' texts.
    std::vector<std::string> aItems;
    // "aItems", then the control's published properties.
    const std::vector<std::string>& aProperties() const override;

    // Several rows selectable (the platform's extended selection).
    bool lMultiple = false;
    // Items kept in order without regard to case (Add places a new one where it sorts).
    bool lSort = false;

    // The arguments of New by name, each with New's default (designated initializers, in this
    // order): oList->New({.nRow = 2, .nCol = 4, .aItems = {"a", 1}, .oWnd = oWnd})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Callback<Opt<Value>> bSetGet = {};
        ValueList aItems = {};
        Opt<int> nWidth = std::nullopt;  // pixels; default 100
        Opt<int> nHeight = std::nullopt; // pixels; default 80
        std::shared_ptr<TWindow> oWnd = nullptr;
        Callback<> bChange = {};
        Callback<int, int, int, TWindow&> bLDblClick = {};
        std::shared_ptr<TFont> oFont = nullptr;
        bool lPixel = false; // nRow and nCol in pixels rather than rows and columns
        bool lMultiple = false;
        bool lSort = false;
        Callback<> bWhen = {};
        Callback<TWindow&> bValid = {};
    };
    // A list at row nRow, column nCol (18 and 6 pixels, as a button's), or in pixels.
    TListBox& New(NewArgs a, KvCallLine nCalledFrom = {});
    // A list at pixel position (nTop, nLeft) of nWidth x nHeight pixels.
    TListBox& New(int nTop, int nLeft, std::vector<std::string> aItems,
                  std::shared_ptr<TWindow> oWnd, int nWidth, int nHeight,
                  std::shared_ptr<TFont> oFont = nullptr);
    // A list control of a dialog template (its style decides lMultiple).
    TListBox& ReDefine(Opt<std::uint64_t> nId, Callback<Opt<Value>> bSetGet = {},
                       ValueList aItems = {}, std::shared_ptr<TWindow> oWnd = nullptr,
                       Callback<> bChange = {}, Callback<int, int, int, TWindow&> bLDblClick = {},
                       Callback<> bWhen = {}, Callback<TWindow&> bValid = {});
    // Adds a text (the items are texts from then on, as when aItems is changed directly).
    void Add(const std::string& cItem);
    // Adds a value, shown as its text; the other items keep their values.
    void AddValue(const Value& xItem);
    // Replaces the items and refills the native list.
    void SetItems(std::vector<std::string> aNewItems);
    // Replaces the items by values (numbers, logicals, dates, absent... shown as their text)
    // and refills the native list.
    void SetItems(ValueList aNewItems);
    // The items as the values they were given; texts for rows given as texts, and for every row
    // when aItems was changed directly since.
    ValueList aValues() const;
    // Selects row n (1-based); 0 selects nothing.
    void Select(int n);
    // The selected row (1-based), 0 when none.
    int GetPos() const;
    // The selected rows (1-based, in order); one at most without lMultiple.
    std::vector<int> aSelections() const;
    // Selects exactly these rows (1-based; others out of range are ignored).
    void SetSelections(const std::vector<int>& aRows);
    // The selected item's value (absent when none), or with lMultiple the list of the selected
    // items' values.
    Value GetValue() const;
    // Selects the first item equal to the value (with lMultiple: every item in the list given).
    void SetValue(const Value& xValue);
    // The user changed the selection: the value is stored, then bChange runs.
    void Change() override;
    int Len() const { return static_cast<int>(aItems.size()); }
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;

private:
    int nPending_ = 0; // the row to select once the list has its window
    std::vector<int> aPendingSel_; // the rows to select once a list of several has its window
    void FromSetGet();
    ValueList aValues_; // the values SetItems was given, while aItems still shows them
    void Fill();
};

} // namespace korvel
