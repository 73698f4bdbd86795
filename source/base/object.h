// TObject: the root of the framework's classes.
#pragma once

#include <memory>
#include <string>

namespace korvel {

class TObject : public std::enable_shared_from_this<TObject> {
public:
    virtual ~TObject() = default;
    // The class name in capitals ("TWINDOW", "TFOLDEREX"...). Native window classes are
    // registered under it.
    virtual std::string ClassName() const { return "TOBJECT"; }
    // Whether the object is of the named class or one derived from it.
    virtual bool IsKindOf(const std::string& cUpperName) const { return cUpperName == "TOBJECT"; }

    template <class T> std::shared_ptr<T> SharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
};

} // namespace korvel
