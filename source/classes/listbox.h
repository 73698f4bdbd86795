// TListBox, as far as the framework's own dialogs use it: a list of texts over the platform's
// "LISTBOX", one selected row, positions 1-based.
#pragma once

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
    // Selects row n (1-based); 0 selects nothing.
    void Select(int n);
    // The selected row (1-based), 0 when none.
    int GetPos() const;
    int Len() const { return static_cast<int>(aItems.size()); }
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;

private:
    int nPending_ = 0; // the row to select once the list has its window
    void Fill();
};

} // namespace korvel
