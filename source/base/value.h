// Value: the framework's dynamic value, used where values are dynamic by nature (a window's
// Cargo, error records' arguments, saved properties, callback results). Typed members are used
// everywhere else.
#pragma once

#include "base/types.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korvel {

class TObject;
class Value;
using ValueList = std::vector<Value>;

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

// A callable value: takes a list of values, answers a value.
using ValueFn = std::function<Value(const ValueList&)>;

class Value {
public:
    using Variant = std::variant<std::monostate, bool, double, std::string, Date, ValueList,
                                 std::shared_ptr<TObject>, ValueFn>;

    Value() = default;
    Value(std::nullopt_t) {}
    Value(bool b) : v_(b) {}
    template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) Value(N n)
        : v_(static_cast<double>(n)) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Date d) : v_(d) {}
    Value(ValueList l) : v_(std::move(l)) {}
    template <class T>
    requires std::derived_from<T, TObject> Value(std::shared_ptr<T> o)
        : v_(std::shared_ptr<TObject>(std::move(o))) {}
    Value(ValueFn f) : v_(std::move(f)) {}
    template <class T> Value(const std::optional<T>& o) {
        if (o) *this = Value(*o);
    }

    bool IsAbsent() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsLogical() const { return std::holds_alternative<bool>(v_); }
    bool IsNumber() const { return std::holds_alternative<double>(v_); }
    bool IsText() const { return std::holds_alternative<std::string>(v_); }
    bool IsDate() const { return std::holds_alternative<Date>(v_); }
    bool IsList() const { return std::holds_alternative<ValueList>(v_); }
    bool IsObject() const { return std::holds_alternative<std::shared_ptr<TObject>>(v_); }
    bool IsCallback() const { return std::holds_alternative<ValueFn>(v_); }

    bool AsLogical(bool fallback = false) const {
        return IsLogical() ? std::get<bool>(v_) : fallback;
    }
    double AsNumber(double fallback = 0) const {
        return IsNumber() ? std::get<double>(v_) : fallback;
    }
    // Numbers become integers by truncation toward zero.
    std::int64_t AsInt(std::int64_t fallback = 0) const {
        return IsNumber() ? static_cast<std::int64_t>(std::get<double>(v_)) : fallback;
    }
    const std::string& AsText() const;
    const ValueList& AsList() const;
    std::shared_ptr<TObject> AsObject() const {
        return IsObject() ? std::get<std::shared_ptr<TObject>>(v_) : nullptr;
    }
    const ValueFn* AsCallback() const { return std::get_if<ValueFn>(&v_); }
    Value Eval(const ValueList& args = {}) const;

    // A handler's answer as the window procedure sees it: absent asks for default processing,
    // a number answers with itself, anything else answers 0.
    HResult AsResult() const {
        if (IsAbsent()) return std::nullopt;
        if (IsNumber())
            return static_cast<LResult>(static_cast<std::int64_t>(std::get<double>(v_)));
        return LResult{0};
    }

    const Variant& raw() const { return v_; }

    friend bool operator==(const Value& a, const Value& b);

private:
    Variant v_;
};

// A typed callback member ("b..." members). Any callable taking the arguments may be stored,
// whatever it returns: nothing, a logical, a number or a Value. Empty means absent.
template <class... Args> class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    template <class F>
    requires(std::invocable<F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback>)
        Callback(F f)
        : fn_([f = std::move(f)](Args... args) mutable -> Value {
              using R = std::invoke_result_t<F&, Args...>;
              if constexpr (std::is_void_v<R>) {
                  std::invoke(f, std::forward<Args>(args)...);
                  return Value{};
              } else {
                  return Value(std::invoke(f, std::forward<Args>(args)...));
              }
          }) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    Value operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }

private:
    std::function<Value(Args...)> fn_;
};

} // namespace korvel
