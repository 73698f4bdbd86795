// TFont: shared, counted fonts.
#pragma once

#include "base/object.h"
#include "base/types.h"
#include "base/value.h"
#include "classes/device.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class TFont : public TObject {
public:
    std::string ClassName() const override { return "TFONT"; }

    std::string cFaceName;
    Handle hFont = 0;
    Handle hFontOld = 0;
    bool lBold = false;
    bool lItalic = false;
    bool lUnderline = false;
    bool lStrikeOut = false;
    Opt<int> nInpHeight;
    Opt<int> nInpWidth;
    Opt<int> nEscapement;
    Opt<int> nOrientation;
    Opt<int> nWeight;
    Opt<int> nCharSet;
    Opt<int> nOutPrecision;
    Opt<int> nClipPrecision;
    Opt<int> nQuality;
    Opt<int> nPitchFamily;
    Opt<int> nCount;
    bool lDestroy = true;
    bool lNew = false;

    // A shared font with this description, or a new one. Every call must be matched by one End.
    // For a device the height is in points and becomes nHeight x (its nLogPixelY / 72) pixels
    // before the cache is searched.
    static std::shared_ptr<TFont>
    New(Opt<std::string> cFaceName = std::nullopt, Opt<int> nWidth = std::nullopt,
        Opt<int> nHeight = std::nullopt, Opt<bool> lFromUser = std::nullopt,
        Opt<bool> lBold = std::nullopt, Opt<int> nEscapement = std::nullopt,
        Opt<int> nOrientation = std::nullopt, Opt<int> nWeight = std::nullopt,
        Opt<bool> lItalic = std::nullopt, Opt<bool> lUnderline = std::nullopt,
        Opt<bool> lStrikeOut = std::nullopt, Opt<int> nCharSet = std::nullopt,
        Opt<int> nOutPrecision = std::nullopt, Opt<int> nClipPrecision = std::nullopt,
        Opt<int> nQuality = std::nullopt, std::shared_ptr<TDevice> oDevice = nullptr,
        Opt<int> nPitchFamily = std::nullopt, KvCallLine nCalledFrom = {});
    // A font object around a native font the caller does not own (never deleted by End).
    static std::shared_ptr<TFont> Wrap(Handle hFont);

    void End();
    void Release() { End(); }
    // Lets the user pick a font; returns the new font, or this one when the choice is cancelled.
    std::shared_ptr<TFont> Choose(Color* pColor = nullptr, KvCallLine nCalledFrom = {});
    // Selects the font into a device context; DeActivate puts back what was there. Nested
    // activations on several device contexts each restore their own previous font.
    void Activate(Handle hDC);
    void DeActivate(Handle hDC);
    double nSize() const;
    int nWidth() const;
    int nHeight() const;
    // These never change the receiver: they give back a new font with the change, which the
    // caller must End. Setting nInpWidth or nInpHeight in place, as a plain member setter would,
    // is wrong for a font: fonts are shared by description (New hands every caller asking for the
    // same description the same object), so changing one in place would change it for every
    // window sharing it, leave its native font at the old size, and put a font in the cache under
    // a description it no longer has.
    std::shared_ptr<TFont> nWidth(int n, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> nHeight(int n, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> Bold(bool lOn = true, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> Italic(bool lOn = true, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> Underline(bool lOn = true, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> StrikeOut(bool lOn = true, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> Escapement(Opt<int> nAngle = std::nullopt,
                                      KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> Rotate(int nAngle = 900, KvCallLine nCalledFrom = {}) const;
    std::shared_ptr<TFont> Modify(Opt<int> nHeight = std::nullopt, Opt<bool> lBold = std::nullopt,
                                  Opt<bool> lItalic = std::nullopt,
                                  Opt<bool> lUnderline = std::nullopt,
                                  Opt<bool> lStrikeOut = std::nullopt,
                                  Opt<int> nEscapement = std::nullopt,
                                  KvCallLine nCalledFrom = {}) const;
    std::string cGenPrg(const std::string& cName = "oFont") const;
    // Persistence (classes/persist.h), as for TBrush: Load obtains the font the record
    // describes with New and never changes a shared one.
    std::optional<std::string> Save();
    static std::shared_ptr<TFont> Load(std::string_view cData);
    std::string SaveToText(int nIndent = 0);
    // Same class and the same fifteen describing attributes.
    bool operator==(const TFont& other) const;

    // The font cache.
    static std::vector<std::shared_ptr<TFont>>& aFonts();
    static const std::vector<std::string>& aProperties();

private:
    std::vector<std::pair<Handle, Handle>> aActivations; // {hDC, previous font}
};

} // namespace korvel
