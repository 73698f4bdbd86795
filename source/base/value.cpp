/*
 * Supplies the out-of-line parts of Value and the text of the KvNotShared error. AsText and AsList
 * answer a function-local static empty when the held alternative differs. Eval calls a stored,
 * non-empty callback and otherwise answers the value itself. Equality first compares the
 * alternative index and then the content, with objects compared by pointer identity.
 */
#include "base/value.h"

#include "base/object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace korvel {

namespace {

std::string not_shared_text(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with std::free; a zero
    // status marks success, and otherwise the mangled name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // A prefix test, since rfind from position 0 only matches there; 8 is the length of
    // "korvel::".
    if (name.rfind("korvel::", 0) == 0) name.erase(0, 8);
    return "a " + name +
           " was made without std::make_shared: make it with auto o = std::make_shared<" + name +
           ">(); o->New(...); and keep the pointer";
}

} // namespace

KvNotShared::KvNotShared(const std::type_info& type) : std::logic_error(not_shared_text(type)) {}

const std::string& Value::AsText() const {
    // A static empty gives the returned reference a lifetime beyond the call.
    static const std::string empty;
    return IsText() ? std::get<std::string>(v_) : empty;
}

const ValueList& Value::AsList() const {
    static const ValueList empty;
    return IsList() ? std::get<ValueList>(v_) : empty;
}

Value Value::Eval(const ValueList& args) const {
    if (const ValueFn* f = AsCallback(); f && *f) return (*f)(args);
    return *this;
}

bool operator==(const Value& a, const Value& b) {
    if (a.v_.index() != b.v_.index()) return false;
    if (a.IsCallback()) return false; // callables never compare equal
    if (a.IsAbsent()) return true;
    if (a.IsLogical()) return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    if (a.IsNumber()) return std::get<double>(a.v_) == std::get<double>(b.v_);
    if (a.IsText()) return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
    if (a.IsDate()) return std::get<Date>(a.v_) == std::get<Date>(b.v_);
    if (a.IsList()) return std::get<ValueList>(a.v_) == std::get<ValueList>(b.v_);
    return std::get<std::shared_ptr<TObject>>(a.v_) == std::get<std::shared_ptr<TObject>>(b.v_);
}

} // namespace korvel
