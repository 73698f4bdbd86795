// TObject: the root of the framework's classes.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace korvel {

// Thrown when an object that is not owned by a std::shared_ptr is asked for one of itself (made
// on the stack, as a member or with new, instead of with std::make_shared): the framework keeps
// its windows, menus and resources by shared pointer and cannot work with such an object. The
// error handler reports it as the framework error "Cannot create window or control".
class KvNotShared : public std::logic_error {
public:
    explicit KvNotShared(const std::type_info& type);
};

class TObject : public std::enable_shared_from_this<TObject> {
public:
    virtual ~TObject() = default;
    // The class name in capitals ("TWINDOW", "TFOLDEREX"...). Native window classes are
    // registered under it.
    virtual std::string ClassName() const { return "TOBJECT"; }
    // Whether the object is of the named class or one derived from it.
    virtual bool IsKindOf(const std::string& cUpperName) const { return cUpperName == "TOBJECT"; }

    template <class T> std::shared_ptr<T> SharedAs() {
        std::shared_ptr<TObject> self = weak_from_this().lock();
        if (!self) throw KvNotShared(typeid(*this));
        return std::dynamic_pointer_cast<T>(self);
    }
};

} // namespace korvel
