// TClipBoard: texts and bitmaps to and from the clipboard on behalf of a window.
#pragma once

#include "base/object.h"
#include "base/types.h"
#include "base/value.h"

#include <memory>
#include <string>

namespace korvel {

class TWindow;

class TClipBoard : public TObject {
public:
    std::string ClassName() const override { return "TCLIPBOARD"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TCLIPBOARD" || TObject::IsKindOf(cName);
    }

    // nFormat 1 text (the default), 2 bitmap, 14 enhanced metafile. The window defaults to the
    // application's main window, or the default parent window when there is none.
    static std::shared_ptr<TClipBoard> New(int nFormat = 1, std::shared_ptr<TWindow> oWnd = {});

    int nFormat = 1;
    std::shared_ptr<TWindow> oWnd;

    bool Open();
    // False, leaving it open, when another window holds the clipboard open.
    bool Close();
    bool End() { return Close(); }
    bool Empty();
    bool Clear();
    // On the open clipboard, in nFormat.
    bool SetData(const Value& xData);
    Value GetData();

    // Each opens the clipboard, works and closes it again; false ("" / 0 for the getters) when
    // another window holds it open.
    bool SetText(const std::string& cText);
    // Puts a copy of the bitmap on the clipboard; the caller keeps its own. False, with the
    // clipboard left as it was, when the handle is no bitmap.
    bool SetBitmap(Handle hBitmap);
    template <class B> bool SetBitmap(const std::shared_ptr<B>& oBitmap) {
        return SetBitmap(oBitmap ? oBitmap->hBitmap : Handle{0});
    }
    // No enhanced metafile can be put on this clipboard: always false, and the clipboard is
    // left as it was.
    bool SetMetaFile(Handle hMeta);
    template <class M> bool SetMetaFile(const std::shared_ptr<M>& oMeta) {
        return SetMetaFile(oMeta ? oMeta->hMeta : Handle{0});
    }
    std::string GetText();
    // A new copy of the clipboard's bitmap, which the caller deletes; 0 when none.
    Handle GetBitmap();
    Handle GetMetaFile();
    // True when the clipboard holds nothing in nFormat, or cannot be opened. The clipboard is
    // closed afterwards.
    bool IsEmpty();

private:
    Handle Window() const;
};

} // namespace korvel
