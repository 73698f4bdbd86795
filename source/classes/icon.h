// TIcon: a window's icon, a small picture with per-pixel transparency that the windowing system
// shows for the window (title bar, task list) and that the window draws while it is minimised.
#pragma once

#include "base/object.h"
#include "base/types.h"

#include <memory>
#include <string>

namespace korvel {

class TIcon : public TObject {
public:
    std::string ClassName() const override { return "TICON"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TICON" || TObject::IsKindOf(cName);
    }
    // The native icon goes with the object: whoever holds the object may draw it.
    ~TIcon() override;

    // An icon read from the file cName when a file of that name exists (an icon file, or a
    // bitmap file), otherwise from the resource of that name (see GETRESOURCES). When neither
    // gives a picture the object has hIcon 0 and draws nothing.
    static std::shared_ptr<TIcon> New(const std::string& cName);
    // Takes over a native icon.
    static std::shared_ptr<TIcon> Wrap(Handle hIcon);

    Handle hIcon = 0;
    std::string cIcoFile; // the file it was read from, or ""
    std::string cResName; // the resource it was read from, or ""

    // Deletes the native icon now (hIcon 0 afterwards).
    void End();
};

// The native icon of an icon object (0 for none or another kind of object).
Handle KvIconHandle(const std::shared_ptr<TObject>& oIcon);

} // namespace korvel
