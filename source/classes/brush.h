// TBrush and TPen: shared, counted brushes, and pens.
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

class TBrush : public TObject {
public:
    std::string ClassName() const override { return "TBRUSH"; }

    Handle hBrush = 0;
    Handle hBitmap = 0;
    int nBmpFormat = 0;
    Opt<int> nCount;
    Opt<std::string> cStyle;
    Opt<Color> nRGBColor;
    Opt<std::string> cBmpFile;
    Opt<std::string> cBmpRes;
    bool lSystem = false;
    Value Cargo;

    // A shared brush with this description, or a new one. Every call must be matched by one
    // End (or Release).
    static std::shared_ptr<TBrush>
    New(Opt<std::string> cStyle = std::nullopt, Opt<Color> nRGBColor = std::nullopt,
        Opt<std::string> cBmpFile = std::nullopt, Opt<std::string> cBmpRes = std::nullopt,
        Opt<Handle> hBitmap = std::nullopt, KvCallLine nCalledFrom = {});
    // Releases one share; the last one deletes the native brush (never a stock one).
    void End();
    void Release() { End(); }
    // A new brush whose pattern is this brush's bitmap resized by RESIZEBITMAP with the same
    // three arguments: mode 0 keeps the size, 1 takes the size given, 2 and 3 scale with the
    // aspect kept to cover or to fit the size given, any other mode scales to the given height.
    // Without a size the mode is 0, else it defaults to 1. This brush is unchanged.
    std::shared_ptr<TBrush> Resized(Opt<int> nWidth = std::nullopt, Opt<int> nHeight = std::nullopt,
                                    Opt<int> nMode = std::nullopt, KvCallLine nCalledFrom = {});
    std::string cGenPRG(const std::string& cName = "oBrush") const;
    // Persistence (classes/persist.h). Load reads the properties of a record (the part after
    // the class name) and obtains the brush they describe with New, so a shared brush is never
    // changed; null when the record is invalid.
    std::optional<std::string> Save();
    static std::shared_ptr<TBrush> Load(std::string_view cData);
    std::string SaveToText(int nIndent = 0);

    // The brush cache: every live brush.
    static std::vector<std::shared_ptr<TBrush>>& aBrushes();
    static const std::vector<std::string>& aProperties();
};

class TPen : public TObject {
public:
    std::string ClassName() const override { return "TPEN"; }

    Handle hPen = 0;
    int nStyle = 0;
    int nWidth = 1; // as the pen was made: for a device, already scaled
    Color nColor = 0;
    std::shared_ptr<TDevice> oDevice; // the device the width was scaled for, or none

    // For a device the width is in points and becomes nWidth x (its nLogPixelY / 72) pixels.
    static std::shared_ptr<TPen> New(Opt<int> nStyle = std::nullopt, Opt<int> nWidth = std::nullopt,
                                     Opt<Color> nColor = std::nullopt,
                                     std::shared_ptr<TDevice> oDevice = nullptr);
    void End();
    void Release() { End(); }
};

} // namespace korvel
