// Handles: every object of the windowing system is named by a 32-bit number. Values start at
// 0x10000 and are never reused within a process run, so a stale handle can never reach a new
// object; a stale or foreign handle makes a call fail instead of crashing.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace korvel::platform {

enum class ObjectKind : std::uint8_t {
    None = 0,
    Window,
    WindowProc,
    DeviceContext,
    Pen,
    Brush,
    Font,
    Bitmap,
    Region,
    Palette,
    Menu,
    AccelTable,
    Cursor,
    Icon,
    Drop,
    MemoryBlock,
    Module,
    Count
};

// Takes a fresh handle for an object of `kind`; 0 when the 32-bit space is used up.
Handle allocate_handle(ObjectKind kind);
// Forgets a handle; its value is never given out again.
void release_handle(Handle h);
// The kind of a live handle, or None.
ObjectKind handle_kind(Handle h);
// Number of live handles of a kind (tests use it to find leaks).
std::size_t live_handle_count(ObjectKind kind);

// A table of live objects of one kind, addressed by handle.
template <class T> class HandleTable {
public:
    explicit HandleTable(ObjectKind kind) : kind_(kind) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable() { clear(); }

    Handle add(std::shared_ptr<T> object) {
        Handle h = allocate_handle(kind_);
        if (h == 0) return 0;
        objects_.emplace(h, std::move(object));
        return h;
    }
    T* get(Handle h) const {
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    std::shared_ptr<T> ref(Handle h) const {
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : it->second;
    }
    bool contains(Handle h) const { return objects_.count(h) != 0; }
    bool remove(Handle h) {
        auto it = objects_.find(h);
        if (it == objects_.end()) return false;
        auto keep = std::move(it->second); // the object may release other handles as it dies
        objects_.erase(it);
        release_handle(h);
        return true;
    }
    void clear() {
        while (!objects_.empty())
            remove(objects_.begin()->first);
    }
    std::size_t size() const { return objects_.size(); }
    const std::unordered_map<Handle, std::shared_ptr<T>>& all() const { return objects_; }

private:
    ObjectKind kind_;
    std::unordered_map<Handle, std::shared_ptr<T>> objects_;
};

} // namespace korvel::platform
