// TListBox, as far as the framework's own dialogs use it: a list of texts over the platform's
// "LISTBOX", one selected row, positions 1-based.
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

    // A list at pixel position (nTop, nLeft) of nWidth x nHeight pixels.
    TListBox& New(int nTop, int nLeft, std::vector<std::string> aItems,
                  std::shared_ptr<TWindow> oWnd, int nWidth, int nHeight,
                  std::shared_ptr<TFont> oFont = nullptr);
    void Add(const std::string& cItem);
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
    int Len() const { return static_cast<int>(aItems.size()); }
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;

private:
    int nPending_ = 0; // the row to select once the list has its window
    ValueList aValues_; // the values SetItems was given, while aItems still shows them
    void Fill();
};

} // namespace korvel
