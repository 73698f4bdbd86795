// TFont: fonts shared by description and counted.
#include "classes/font.h"

#include "function/resources.h"
#include "winapi/gdiobj.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace korvel {

namespace {

// The screen's vertical resolution in pixels per inch.
constexpr double kScreenLogPixelsY = 96;

// Uppercases byte by byte, casting to unsigned char first because std::toupper is undefined for
// negative values. New uses it to match SYSTAHOMA and the stock faces in any letter case.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares only the fifteen describing attributes and ignores handles, nCount, lNew, lDestroy and
// activations. Two objects with different native fonts therefore match when their descriptions
// agree.
bool same_key(const TFont& a, const TFont& b) {
    return a.nInpHeight == b.nInpHeight && a.nInpWidth == b.nInpWidth &&
           a.nEscapement == b.nEscapement && a.nOrientation == b.nOrientation &&
           a.nWeight == b.nWeight && a.lItalic == b.lItalic && a.lUnderline == b.lUnderline &&
           a.lBold == b.lBold && a.lStrikeOut == b.lStrikeOut && a.nCharSet == b.nCharSet &&
           a.nOutPrecision == b.nOutPrecision && a.nClipPrecision == b.nClipPrecision &&
           a.nQuality == b.nQuality && a.nPitchFamily == b.nPitchFamily &&
           a.cFaceName == b.cFaceName;
}

// Absent numbers become 0. lBold is not copied, so boldness reaches CREATEFONT and CHOOSEFONT only
// through nWeight.
LogFontDesc description_of(const TFont& f) {
    LogFontDesc d;
    d.nHeight = f.nInpHeight.value_or(0);
    d.nWidth = f.nInpWidth.value_or(0);
    d.nEscapement = f.nEscapement.value_or(0);
    d.nOrientation = f.nOrientation.value_or(0);
    d.nWeight = f.nWeight.value_or(0);
    d.lItalic = f.lItalic;
    d.lUnderline = f.lUnderline;
    d.lStrikeOut = f.lStrikeOut;
    d.nCharSet = f.nCharSet.value_or(0);
    d.nOutPrecision = f.nOutPrecision.value_or(0);
    d.nClipPrecision = f.nClipPrecision.value_or(0);
    d.nQuality = f.nQuality.value_or(0);
    d.nPitchFamily = f.nPitchFamily.value_or(0);
    d.cFaceName = f.cFaceName;
    return d;
}

// The faces of the stock fonts and their stock object numbers.
constexpr std::array<std::pair<const char*, int>, 6> kStockFaces = {{
    {"OEM_FIXED_FONT", OEM_FIXED_FONT},
    {"ANSI_FIXED_FONT", ANSI_FIXED_FONT},
    {"ANSI_VAR_FONT", ANSI_VAR_FONT},
    {"SYSTEM_FONT", SYSTEM_FONT},
    {"DEVICE_DEFAULT_FONT", DEVICE_DEFAULT_FONT},
    {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT},
}};

std::string opt_text(const Opt<int>& v) {
    return v ? CVALTOCHAR(*v) : "nil";
}
std::string logical_text(bool b) {
    return b ? ".T." : ".F.";
}

// Matches by address. A font that was never cached, such as a stock or wrapped one, leaves the
// cache unchanged.
void remove_from_cache(const TFont* f) {
    auto& cache = TFont::aFonts();
    auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& c) { return c.get() == f; });
    if (it != cache.end()) cache.erase(it);
}

} // namespace

std::vector<std::shared_ptr<TFont>>& TFont::aFonts() {
    static std::vector<std::shared_ptr<TFont>> fonts;
    return fonts;
}

const std::vector<std::string>& TFont::aProperties() {
    static const std::vector<std::string> names = {"cFaceName",  "lBold",      "lItalic",
                                                   "lUnderline", "lStrikeOut", "nOrientation",
                                                   "nWeight",    "nCharSet"};
    return names;
}

std::shared_ptr<TFont> TFont::New(Opt<std::string> cFaceName, Opt<int> nWidth, Opt<int> nHeight,
                                  Opt<bool> lFromUser, Opt<bool> lBold, Opt<int> nEscapement,
                                  Opt<int> nOrientation, Opt<int> nWeight, Opt<bool> lItalic,
                                  Opt<bool> lUnderline, Opt<bool> lStrikeOut, Opt<int> nCharSet,
                                  Opt<int> nOutPrecision, Opt<int> nClipPrecision,
                                  Opt<int> nQuality, std::shared_ptr<TDevice> oDevice,
                                  Opt<int> nPitchFamily, KvCallLine nCalledFrom) {
    KvScope scope("TFont:New", nCalledFrom);
    std::string face = cFaceName.value_or("SYSTEM_FONT");
    int height = nHeight.value_or(14);
    int weight = nWeight.value_or(0);
    const bool bold = lBold.value_or(false);

    // SYSTAHOMA is mapped to TAHOMA, and a negative height is raised to at least 12 in magnitude:
    // -10 becomes -12, while -14 and any positive height stay as they are.
    if (upper(face) == "SYSTAHOMA") {
        if (height < 0 && -height < 12) height = -12;
        face = "TAHOMA";
    }

    std::optional<LogFontDesc> chosen;
    // The dialog is shown only on request. A cancel or an empty face leaves chosen empty, and the
    // arguments are used instead.
    if (lFromUser.value_or(false)) {
        Color nColor = 0;
        chosen = CHOOSEFONT(std::nullopt, &nColor);
        if (chosen && chosen->cFaceName.empty()) chosen.reset();
    }
    // Bold is ORed into the weight bits. A weight of 0 becomes 700, while a nonzero weight is
    // combined bitwise: 400 gives 956.
    if (bold) weight |= 700;

    auto o = std::make_shared<TFont>();
    if (chosen) {
        o->cFaceName = chosen->cFaceName;
        o->nInpHeight = chosen->nHeight;
        o->nInpWidth = chosen->nWidth;
        o->nEscapement = chosen->nEscapement;
        o->nOrientation = chosen->nOrientation;
        o->nWeight = chosen->nWeight;
        // From the dialog, every weight other than exactly 400 counts as bold, so 300 and 700 both
        // set lBold.
        o->lBold = chosen->nWeight != 400;
        o->lItalic = chosen->lItalic;
        o->lUnderline = chosen->lUnderline;
        o->lStrikeOut = chosen->lStrikeOut;
        o->nCharSet = chosen->nCharSet;
        o->nOutPrecision = chosen->nOutPrecision;
        o->nClipPrecision = chosen->nClipPrecision;
        o->nQuality = chosen->nQuality;
        o->nPitchFamily = chosen->nPitchFamily;
    } else {
        o->cFaceName = face;
        o->nInpHeight = height;
        o->nInpWidth = nWidth.value_or(0);
        o->nEscapement = nEscapement.value_or(0);
        o->nOrientation = nOrientation.value_or(0);
        o->nWeight = weight;
        o->lBold = bold;
        o->lItalic = lItalic.value_or(false);
        o->lUnderline = lUnderline.value_or(false);
        o->lStrikeOut = lStrikeOut.value_or(false);
        o->nCharSet = nCharSet.value_or(0);
        o->nOutPrecision = nOutPrecision.value_or(0);
        o->nClipPrecision = nClipPrecision.value_or(0);
        o->nQuality = nQuality.value_or(0);
        o->nPitchFamily = nPitchFamily.value_or(0);
    }
    o->hFontOld = 0;
    // Device scaling runs after both branches and before the cache search. Dialog heights are
    // scaled too, and the scaled height is what the cache compares.
    if (oDevice) o->nInpHeight = oDevice->Scaled(o->nInpHeight.value_or(0));

    // On a hit the cached object is shared: its count rises, lNew turns false, and the object just
    // built is discarded without a native font.
    for (const auto& f : aFonts())
        if (same_key(*f, *o)) {
            f->nCount = f->nCount.value_or(0) + 1;
            f->lNew = false;
            return f;
        }

    const std::string up = upper(o->cFaceName);
    // Stock faces take the stock handle and the native height, width and bold flag. They are never
    // cached, so each New for a stock face returns a fresh object, and lDestroy false keeps End
    // from deleting the stock handle.
    for (const auto& [name, index] : kStockFaces)
        if (up == name) {
            o->hFont = GETSTOCKOBJECT(index);
            if (auto info = GETFONTINFO(o->hFont)) {
                o->nInpHeight = info->nHeight;
                o->nInpWidth = info->nWidth;
                o->lBold = info->lBold;
            }
            o->lDestroy = false;
            o->nCount = 1;
            o->lNew = true;
            return o;
        }

    // Any other face gets a native font built from the description and is cached. Later New calls
    // with the same description share it until its count drops to zero.
    o->hFont = CREATEFONT(description_of(*o));
    o->lDestroy = true;
    o->nCount = 1;
    o->lNew = true;
    aFonts().push_back(o);
    return o;
}

// The font is not cached and its handle is never deleted. Weight becomes 700 or 400 from the
// native bold flag; if GETFONTINFO gives nothing, only the handle and a count of 1 are set.
std::shared_ptr<TFont> TFont::Wrap(Handle hFont) {
    auto o = std::make_shared<TFont>();
    o->hFont = hFont;
    o->nCount = 1;
    if (auto info = GETFONTINFO(hFont)) {
        o->nInpHeight = info->nHeight;
        o->nWeight = info->lBold ? 700 : 400;
        o->lBold = info->lBold;
        o->cFaceName = info->cFaceName;
    }
    o->lDestroy = false;
    return o;
}

void TFont::End() {
    // The cache may hold the last reference to this object.
    const auto self = weak_from_this().lock();
    if (nCount) nCount = *nCount - 1;
    // Each New that returned this object needs one End. A font handed out three times keeps its
    // native font until the third End.
    if (nCount.value_or(0) >= 1) return;
    // Only owned handles are deleted. Stock and wrapped fonts skip this step and reach
    // remove_from_cache, where they are not found.
    if (hFont != 0 && lDestroy) {
        if (!DELETEOBJECT(hFont)) {
            // Kept in the cache with no user: the next matching New hands it out again.
            LOGFILE("resources.txt",
                    {"DeleteObject( ::hFont ) failed from TFont:End()", hFont, nCount, lDestroy});
            return;
        }
        hFont = 0;
        nCount = 0;
    }
    // A font whose creation failed leaves the cache too.
    remove_from_cache(this);
}

std::shared_ptr<TFont> TFont::Choose(Color* pColor, KvCallLine nCalledFrom) {
    KvScope scope("TFont:Choose", nCalledFrom);
    const auto self = std::static_pointer_cast<TFont>(weak_from_this().lock());
    const LogFontDesc current = description_of(*this);
    const auto chosen = pColor ? CHOOSEFONT(current, pColor) : CHOOSEFONT(current);
    if (!chosen || chosen->cFaceName.empty()) return self;
    // This font is released before the chosen one is obtained. If it was a cached font's only user
    // and the choice describes it again, End deletes it and New builds a fresh native font. No
    // second dialog opens, and no device rescales the height.
    End();
    return New(chosen->cFaceName, std::nullopt, chosen->nHeight, false, chosen->nWeight != 400,
               chosen->nEscapement, chosen->nOrientation, chosen->nWeight, chosen->lItalic,
               chosen->lUnderline, chosen->lStrikeOut, chosen->nCharSet, chosen->nOutPrecision,
               chosen->nClipPrecision, chosen->nQuality, nullptr, chosen->nPitchFamily);
}

// hFontOld always follows the latest selection. A zero previous handle is not recorded, so a later
// DeActivate on that context finds nothing from this call.
void TFont::Activate(Handle hDC) {
    const Handle hOld = SELECTOBJECT(hDC, hFont);
    hFontOld = hOld;
    if (hOld != 0) aActivations.emplace_back(hDC, hOld);
}

void TFont::DeActivate(Handle hDC) {
    // Searching from the back undoes the most recent activation on hDC first. Nested activations
    // thus unwind in reverse per context while other contexts keep their entries, and an unknown
    // hDC is ignored.
    auto it = std::find_if(aActivations.rbegin(), aActivations.rend(),
                           [&](const auto& a) { return a.first == hDC; });
    if (it == aActivations.rend()) return;
    SELECTOBJECT(hDC, it->second);
    aActivations.erase(std::next(it).base());
    hFontOld = aActivations.empty() ? 0 : aActivations.back().second;
}

double TFont::nSize() const {
    // Converts pixels to points at 96 pixels per inch, flipping the sign so a negative height
    // gives a positive size: -16 gives 12.
    const double s = -static_cast<double>(nInpHeight.value_or(0)) * 72.0 / kScreenLogPixelsY;
    const double frac = s - std::trunc(s);
    // A quarter fraction is dropped and any other fraction gains a quarter: -15 gives 11.25 and
    // returns 11.0, and -14 gives 10.5 and returns 10.75.
    if (frac == 0.25) return s - 0.25;
    if (frac != 0) return s + 0.25;
    return s;
}

int TFont::nWidth() const {
    const int w = nInpWidth.value_or(0);
    // A zero width is estimated as 44% of the absolute height, truncated: height -14 gives 6.
    if (w == 0) return static_cast<int>(nHeight() * 0.44);
    return w;
}

int TFont::nHeight() const {
    return std::abs(nInpHeight.value_or(0));
}

std::shared_ptr<TFont> TFont::nWidth(int n, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:nWidth", nCalledFrom);
    return New(cFaceName, n, nInpHeight, false, lBold, nEscapement, nOrientation, nWeight, lItalic,
               lUnderline, lStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nullptr,
               nPitchFamily);
}

std::shared_ptr<TFont> TFont::nHeight(int n, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:nHeight", nCalledFrom);
    return New(cFaceName, nInpWidth, n, false, lBold, nEscapement, nOrientation, nWeight, lItalic,
               lUnderline, lStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nullptr,
               nPitchFamily);
}

std::shared_ptr<TFont> TFont::Bold(bool lOn, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:Bold", nCalledFrom);
    // Each flag setter passes only its own flag, and Modify copies every other setting from this
    // font.
    return Modify(std::nullopt, lOn);
}

std::shared_ptr<TFont> TFont::Italic(bool lOn, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:Italic", nCalledFrom);
    return Modify(std::nullopt, std::nullopt, lOn);
}

std::shared_ptr<TFont> TFont::Underline(bool lOn, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:Underline", nCalledFrom);
    return Modify(std::nullopt, std::nullopt, std::nullopt, lOn);
}

std::shared_ptr<TFont> TFont::StrikeOut(bool lOn, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:StrikeOut", nCalledFrom);
    return Modify(std::nullopt, std::nullopt, std::nullopt, std::nullopt, lOn);
}

std::shared_ptr<TFont> TFont::Escapement(Opt<int> nAngle, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:Escapement", nCalledFrom);
    // An absent angle keeps the current escapement. The remainder keeps the sign of the angle:
    // 4500 gives 900, and -900 stays -900.
    const int angle = nAngle.value_or(nEscapement.value_or(0));
    return Modify(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  angle % 3600);
}

std::shared_ptr<TFont> TFont::Rotate(int nAngle, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:Rotate", nCalledFrom);
    // The sum is taken in 64 bits so large angles cannot overflow. A negative sum is raised by the
    // least multiple of 3600 that makes it nonnegative: escapement 900 rotated by -1800 gives
    // -900, then 2700.
    std::int64_t sum = std::int64_t{nEscapement.value_or(0)} + nAngle;
    if (sum < 0) sum += (-sum + 3599) / 3600 * 3600;
    return Escapement(static_cast<int>(sum % 3600));
}

std::shared_ptr<TFont> TFont::Modify(Opt<int> nHeight, Opt<bool> lBold, Opt<bool> lItalic,
                                     Opt<bool> lUnderline, Opt<bool> lStrikeOut,
                                     Opt<int> nEscapement, KvCallLine nCalledFrom) const {
    KvScope scope("TFont:Modify", nCalledFrom);
    // Width is forced to 0, so nWidth() derives it from the height. Weight is left absent, so New
    // sets 0 or 700 from the bold flag alone, and a weight of 600 is not kept.
    return New(cFaceName, 0, nHeight ? nHeight : nInpHeight, false, lBold.value_or(this->lBold),
               nEscapement ? nEscapement : this->nEscapement, nOrientation, std::nullopt,
               lItalic.value_or(this->lItalic), lUnderline.value_or(this->lUnderline),
               lStrikeOut.value_or(this->lStrikeOut), nCharSet, nOutPrecision, nClipPrecision,
               nQuality, nullptr, nPitchFamily);
}

std::string TFont::cGenPrg(const std::string& cName) const {
    auto empty = [](const Opt<int>& v) { return v.value_or(0) == 0; };
    // The short DEFINE FONT form is used only when orientation, strike-out, character set, both
    // precisions and quality are all zero or absent. Otherwise every argument is written out as a
    // New call.
    if (empty(nOrientation) && !lStrikeOut && empty(nCharSet) && empty(nOutPrecision) &&
        empty(nClipPrecision) && empty(nQuality)) {
        std::string s = "DEFINE FONT " + cName + " NAME '" + cFaceName + "' " + " SIZE " +
                        CVALTOCHAR(nInpWidth.value_or(0)) + "," +
                        CVALTOCHAR(nInpHeight.value_or(0));
        if (lBold) s += " BOLD";
        if (lItalic) s += " ITALIC";
        if (lUnderline) s += " UNDERLINE";
        if (!empty(nPitchFamily)) s += " PITCHFAMILY " + CVALTOCHAR(*nPitchFamily);
        // Weight 700 is not written, nor is any zero or absent pitch family, weight or escapement.
        if (!empty(nWeight) && *nWeight != 700) s += " WEIGHT " + CVALTOCHAR(*nWeight);
        if (!empty(nEscapement)) s += " ESCAPEMENT " + CVALTOCHAR(*nEscapement);
        return s;
    }
    return cName + " := TFont():New( '" + cFaceName + "', " + opt_text(nInpWidth) + ", " +
           opt_text(nInpHeight) + ", .F., " + logical_text(lBold) + ", " + opt_text(nEscapement) +
           ", " + opt_text(nOrientation) + ", " + opt_text(nWeight) + ", " + logical_text(lItalic) +
           ", " + logical_text(lUnderline) + ", " + logical_text(lStrikeOut) + ", " +
           opt_text(nCharSet) + ", " + opt_text(nOutPrecision) + ", " + opt_text(nClipPrecision) +
           ", " + opt_text(nQuality) + ", nil, " + opt_text(nPitchFamily) + " )";
}

bool TFont::operator==(const TFont& other) const {
    // ClassName is compared first, so a subclass reporting another name never equals a TFont with
    // the same description.
    return ClassName() == other.ClassName() && same_key(*this, other);
}

} // namespace korvel
