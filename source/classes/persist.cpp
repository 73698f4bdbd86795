// Property persistence: the class registry, the bindable methods, writing and reading records,
// the text form and property files. The framework's own classes are described in
// persist_classes.cpp.
#include "classes/persist.h"

#include "function/resources.h"
#include "platform/gfx/codepage.h"
#include "platform/read_file.h"
#include "winapi/app.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvel {

void KvRegisterBuiltinClasses(); // persist_classes.cpp

namespace {

constexpr const char* kCrLf = "\r\n";

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- the class registry ----------------------------------------------------------------------

struct Registry {
    std::vector<PersistClass> classes; // in registration order
    bool builtins = false;
};

Registry& registry() {
    static Registry r;
    if (!r.builtins) {
        r.builtins = true;
        KvRegisterBuiltinClasses();
    }
    return r;
}

// ---- bindable methods and bindings -----------------------------------------------------------

std::map<std::string, BoundMethod>& methods() {
    static std::map<std::string, BoundMethod> m;
    registry(); // the framework's own methods are there from the first use
    return m;
}

// The method names event members were bound to, per object. An entry counts only while it
// belongs to the same object (the same owner), so a new object at a reused address never
// inherits the names of a dead one.
struct Bindings {
    std::weak_ptr<TObject> owner;
    std::map<std::string, std::string> names;
};

std::map<const TObject*, Bindings>& bindings() {
    static std::map<const TObject*, Bindings> b;
    return b;
}

bool same_owner(const std::weak_ptr<TObject>& a, const std::weak_ptr<const TObject>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

Bindings* bindings_of(const TObject& o) {
    auto& all = bindings();
    std::erase_if(all, [&](const auto& kv) { return kv.first != &o && kv.second.owner.expired(); });
    auto it = all.find(&o);
    if (it == all.end()) return nullptr;
    if (!same_owner(it->second.owner, o.weak_from_this())) {
        all.erase(it);
        return nullptr;
    }
    return &it->second;
}

// ---- values ----------------------------------------------------------------------------------

char type_letter(const Value& v) {
    if (v.IsLogical()) return 'L';
    if (v.IsNumber()) return 'N';
    if (v.IsText()) return 'C';
    if (v.IsDate()) return 'D';
    if (v.IsList()) return 'A';
    if (v.IsObject()) return v.AsObject() ? 'O' : 'U';
    if (v.IsCallback()) return 'B';
    return 'U';
}

// Exact equality as the writer skips defaults: texts, numbers, logicals and dates by value,
// absent only with absent, lists element by element, objects by identity except those shared
// by description (brushes, fonts), which compare by their properties.
bool same_value(const Value& a, const Value& b);

bool same_object(const std::shared_ptr<TObject>& a, const std::shared_ptr<TObject>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->ClassName() != b->ClassName()) return false;
    const PersistClass* cls = KvClassOf(*a);
    if (!cls || !cls->obtain) return false;
    // Classes shared by description compare by their properties.
    for (const auto& [name, slot] : cls->slots)
        if (!same_value(slot.get(*a), slot.get(*b))) return false;
    return true;
}

bool same_value(const Value& a, const Value& b) {
    // An object member that holds nothing is absent.
    if (a.IsObject() && !a.AsObject()) return same_value(Value{}, b);
    if (b.IsObject() && !b.AsObject()) return same_value(a, Value{});
    if (a.IsObject() && b.IsObject()) return same_object(a.AsObject(), b.AsObject());
    if (a.IsList() && b.IsList()) {
        const ValueList& x = a.AsList();
        const ValueList& y = b.AsList();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!same_value(x[i], y[i])) return false;
        return true;
    }
    return a == b;
}

std::optional<double> parse_number(const std::string& s) {
    double d = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') return std::nullopt;
    auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec != std::errc{} || ptr != last) return std::nullopt;
    return d;
}

// A date in the runtime's date format, MM/DD/YYYY; an empty or unreadable text is no date.
Value parse_date(const std::string& s) {
    int m = 0, d = 0, y = 0;
    char tail = 0;
    if (s.size() != 10 || std::sscanf(s.c_str(), "%2d/%2d/%4d%c", &m, &d, &y, &tail) != 3)
        return Value{};
    if (m < 1 || m > 12 || d < 1 || d > 31) return Value{};
    return Value(Date{y, m, d});
}

// Guards the writer against objects that hold themselves.
struct DepthGuard {
    static int& depth() {
        static int d = 0;
        return d;
    }
    DepthGuard() { ++depth(); }
    ~DepthGuard() { --depth(); }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool too_deep() const { return depth() > kRecordMaxDepth; }
};

std::optional<std::string> encode(const Value& v) {
    if (v.IsList()) return ASAVE(v.AsList());
    if (v.IsObject() && v.AsObject()) return KvSaveObject(*v.AsObject());
    return KvWriteValueRecord(type_letter(v), CVALTOCHAR(v));
}

// ---- checking a parsed record against the classes ----------------------------------------------

bool valid_object(const RecordNode& node, const std::string& cRequired);
bool valid_entries(const PersistClass& cls, const std::vector<RecordEntry>& entries);

bool valid_list(const RecordNode& node) {
    for (const RecordNode& e : node.aElements) {
        if (e.cType == 'A' && !valid_list(e)) return false;
        if (e.cType == 'O' && !valid_object(e, {})) return false;
        if (e.cType == 'N' && !parse_number(e.cText)) return false;
    }
    return true;
}

bool valid_value(const PropertySlot& slot, const RecordNode& node) {
    switch (slot.kind) {
    case PropKind::Text:
        return node.cType == 'C';
    case PropKind::Integer: {
        if (node.cType != 'N') return false;
        auto n = parse_number(node.cText);
        return n && std::isfinite(*n) && std::trunc(*n) >= slot.nLowest &&
               std::trunc(*n) <= slot.nHighest;
    }
    case PropKind::Color: {
        if (node.cType != 'N') return false;
        auto n = parse_number(node.cText);
        return n && *n >= 0 && *n <= 4294967295.0 && *n == std::trunc(*n);
    }
    case PropKind::Number:
        return node.cType == 'N' && parse_number(node.cText).has_value();
    case PropKind::Logical:
        return node.cType == 'L';
    case PropKind::List:
        return node.cType == 'A' && valid_list(node);
    case PropKind::Object:
        return node.cType == 'O' && valid_object(node, slot.cObjectClass);
    case PropKind::Any:
        if (node.cType == 'A') return valid_list(node);
        if (node.cType == 'O') return valid_object(node, {});
        if (node.cType == 'N') return parse_number(node.cText).has_value();
        return true;
    }
    return false;
}

bool valid_object(const RecordNode& node, const std::string& cRequired) {
    const PersistClass* cls = KvFindClass(node.cClassName);
    if (!cls || !(cls->make || cls->obtain)) return false;
    if (!cRequired.empty() && cls->cName != cRequired) return false;
    return valid_entries(*cls, node.aEntries);
}

bool is_loaded_letter(char c) {
    return c == 'A' || c == 'O' || c == 'C' || c == 'L' || c == 'N';
}

// The name an entry is stored under today, or nothing for an accepted old name that is ignored.
std::optional<std::string> current_name(const PersistClass& cls, const std::string& name) {
    auto it = cls.renamed.find(name);
    if (it == cls.renamed.end()) return name;
    if (it->second.empty()) return std::nullopt;
    return it->second;
}

bool valid_entries(const PersistClass& cls, const std::vector<RecordEntry>& entries) {
    for (const RecordEntry& e : entries) {
        if (!is_loaded_letter(e.oValue.cType)) continue; // skipped on load
        const auto name = current_name(cls, e.cName);
        if (!name) continue;
        if (auto ev = cls.eventSlots.find(*name); ev != cls.eventSlots.end()) {
            if (e.oValue.cType != 'C' || !KvHasMethod(e.oValue.cText)) return false;
            continue;
        }
        auto slot = cls.slots.find(*name);
        if (slot == cls.slots.end()) return false;
        if (!slot->second.set) continue; // written, never read back
        if (!valid_value(slot->second, e.oValue)) return false;
    }
    return true;
}

// How many objects, and windows among them, reading a record would make.
struct MadeCount {
    int objects = 0;
    int windows = 0;
    bool within_limits() const {
        return objects <= kRecordMaxObjects && windows <= kRecordMaxWindows;
    }
};

void count_made(const RecordNode& node, MadeCount& count) {
    if (node.cType == 'O') {
        ++count.objects;
        if (const PersistClass* cls = KvFindClass(node.cClassName); cls && cls->lWindow)
            ++count.windows;
        for (const RecordEntry& e : node.aEntries)
            count_made(e.oValue, count);
    } else if (node.cType == 'A') {
        for (const RecordNode& e : node.aElements)
            count_made(e, count);
    }
}

bool within_limits(const std::vector<RecordEntry>& entries) {
    MadeCount count;
    for (const RecordEntry& e : entries)
        count_made(e.oValue, count);
    return count.within_limits();
}

bool within_limits(const RecordNode& node) {
    MadeCount count;
    count_made(node, count);
    return count.within_limits();
}

// ---- objects a load made and put into a property ------------------------------------------------

// The objects a load put into a free property (Cargo), each with the number of times it was put
// there (a brush or font shared by description is one object with one share per time). An entry
// counts only while it belongs to the same object, as with the bindings.
struct LoadedObject {
    std::weak_ptr<TObject> owner;
    int shares = 0;
};

std::map<const TObject*, LoadedObject>& loaded_objects() {
    // Never destroyed: windows may still be destroyed while the program's statics go.
    static auto* m = new std::map<const TObject*, LoadedObject>;
    return *m;
}

LoadedObject* loaded_entry(const TObject& o) {
    auto& all = loaded_objects();
    auto it = all.find(&o);
    if (it == all.end()) return nullptr;
    if (it->second.shares <= 0 || !same_owner(it->second.owner, o.weak_from_this())) {
        all.erase(it);
        return nullptr;
    }
    return &it->second;
}

void mark_loaded(const std::shared_ptr<TObject>& o) {
    auto& all = loaded_objects();
    std::erase_if(all, [](const auto& kv) { return kv.second.owner.expired(); });
    if (LoadedObject* e = loaded_entry(*o)) {
        ++e->shares;
        return;
    }
    all[o.get()] = LoadedObject{o, 1};
}

// The objects in a value: the object itself, or the objects in a list and its lists, once per
// time they occur.
void collect_objects(const Value& v, std::vector<std::shared_ptr<TObject>>& out, int depth = 0) {
    if (depth > kRecordMaxDepth) return;
    if (v.IsObject()) {
        if (v.AsObject()) out.push_back(v.AsObject());
    } else if (v.IsList()) {
        for (const Value& e : v.AsList())
            collect_objects(e, out, depth + 1);
    }
}

std::vector<std::shared_ptr<TObject>> objects_in(const Value& v) {
    std::vector<std::shared_ptr<TObject>> out;
    collect_objects(v, out);
    return out;
}

// Ends one share of an object: gives back what it holds natively.
void end_object(const std::shared_ptr<TObject>& o) {
    const PersistClass* cls = KvClassOf(*o);
    if (cls && cls->end) cls->end(*o);
}

// Takes each of `taken` out of `from` once; answers what remains.
std::vector<std::shared_ptr<TObject>> without(std::vector<std::shared_ptr<TObject>> from,
                                              const std::vector<std::shared_ptr<TObject>>& taken) {
    for (const auto& t : taken)
        if (auto it = std::find(from.begin(), from.end(), t); it != from.end()) from.erase(it);
    return from;
}

// Assigns a value a record gave. Of the objects the load made for a list or a free value, those
// the property did not take are ended at once. Those a free value (Cargo) took belong to the
// object from now on: a later load that replaces them ends them, and so does the end of the
// window that holds them. Objects the program put there are never ended here.
void assign(const PropertySlot& slot, TObject& o, const Value& value) {
    const bool free_value = slot.kind == PropKind::Any;
    if (!free_value && slot.kind != PropKind::List) {
        slot.set(o, value);
        return;
    }
    std::vector<std::shared_ptr<TObject>> pool = objects_in(value);
    if (free_value) {
        for (const auto& x : pool)
            mark_loaded(x);
        if (slot.get)
            for (const auto& x : objects_in(slot.get(o)))
                if (loaded_entry(*x)) pool.push_back(x);
    }
    slot.set(o, value);
    const auto now = slot.get ? objects_in(slot.get(o)) : std::vector<std::shared_ptr<TObject>>{};
    for (const auto& x : without(std::move(pool), now)) {
        if (LoadedObject* e = free_value ? loaded_entry(*x) : nullptr) --e->shares;
        end_object(x);
    }
}

// ---- materialising a checked record ------------------------------------------------------------

std::shared_ptr<TObject> make_object(const RecordNode& node, bool nested = true);

Value list_value(const RecordNode& node) {
    ValueList list(node.aElements.size());
    for (std::size_t i = 0; i < node.aElements.size(); ++i) {
        const RecordNode& e = node.aElements[i];
        switch (e.cType) {
        case 'A':
            list[i] = list_value(e);
            break;
        case 'O':
            list[i] = Value(make_object(e));
            break;
        case 'C':
            list[i] = platform::gfx::stored_text_to_utf8(e.cText);
            break;
        case 'D':
            list[i] = parse_date(e.cText);
            break;
        case 'L':
            list[i] = e.cText == ".T.";
            break;
        case 'N':
            list[i] = parse_number(e.cText).value_or(0);
            break;
        default:
            break; // stays absent
        }
    }
    return Value(std::move(list));
}

Value property_value(const RecordNode& node) {
    switch (node.cType) {
    case 'A':
        return list_value(node);
    case 'O':
        return Value(make_object(node));
    case 'C':
        return Value(platform::gfx::stored_text_to_utf8(node.cText));
    case 'L':
        return Value(node.cText == ".T.");
    case 'N':
        return Value(parse_number(node.cText).value_or(0));
    default:
        return Value{};
    }
}

void apply_entries(const PersistClass& cls, TObject& o, const std::vector<RecordEntry>& entries) {
    for (const RecordEntry& e : entries) {
        if (!is_loaded_letter(e.oValue.cType)) continue;
        const auto name = current_name(cls, e.cName);
        if (!name) continue;
        if (cls.eventSlots.count(*name)) {
            KvBindEvent(o, *name, e.oValue.cText);
            continue;
        }
        const PropertySlot& slot = cls.slots.at(*name);
        if (!slot.set) continue;
        assign(slot, o, property_value(e.oValue));
    }
    if (cls.finish) cls.finish(o);
}

std::shared_ptr<TObject> make_object(const RecordNode& node, bool nested) {
    const PersistClass* cls = KvFindClass(node.cClassName);
    if (!cls) return nullptr;
    if (cls->obtain) {
        // Read every attribute first, then obtain the object: a shared object is never changed.
        std::map<std::string, Value> attributes;
        for (const RecordEntry& e : node.aEntries) {
            if (!is_loaded_letter(e.oValue.cType)) continue;
            const auto name = current_name(*cls, e.cName);
            if (!name) continue;
            auto slot = cls->slots.find(*name);
            if (slot == cls->slots.end() || !slot->second.set) continue;
            attributes[*name] = property_value(e.oValue);
        }
        return cls->obtain(attributes);
    }
    // A window made inside a list or a free value is not the default parent window: only the
    // object a record describes at its top becomes it, as a window made by New does.
    const std::shared_ptr<TWindow> parent = GETWNDDEFAULT();
    std::shared_ptr<TObject> o = cls->make();
    if (nested) SETWNDDEFAULT(parent);
    if (o) apply_entries(*cls, *o, node.aEntries);
    return o;
}

// ---- text form -------------------------------------------------------------------------------

std::string spaces(int n) {
    return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

// "TWINDOW" -> "TWindow", "TFOLDEREX" -> "TFolderex".
std::string capitalised(const std::string& cName) {
    std::string s = cName;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(i < 2 ? std::toupper(static_cast<unsigned char>(s[i]))
                                       : std::tolower(static_cast<unsigned char>(s[i])));
    return s;
}

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A property or event line always starts a line of its own, also after a nested block whose
// ENDOBJECT has no line end.
void start_line(std::string& out) {
    if (!out.empty() && !ends_with(out, kCrLf)) out += kCrLf;
}

} // namespace

// ---- registry --------------------------------------------------------------------------------

void KvRegisterClass(PersistClass oClass) {
    // The built-in classes go first, so a program's class of the same name replaces them.
    Registry& r = registry();
    oClass.cName = upper(oClass.cName);
    for (PersistClass& c : r.classes)
        if (c.cName == oClass.cName) {
            c = std::move(oClass);
            return;
        }
    r.classes.push_back(std::move(oClass));
}

const PersistClass* KvFindClass(const std::string& cName) {
    const std::string key = upper(cName);
    for (const PersistClass& c : registry().classes)
        if (c.cName == key) return &c;
    return nullptr;
}

const PersistClass* KvClassOf(const TObject& o) {
    if (const PersistClass* c = KvFindClass(o.ClassName())) return c;
    const auto& all = registry().classes;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (o.IsKindOf(it->cName)) return &*it;
    return nullptr;
}

std::vector<std::string> KvClassNames() {
    std::vector<std::string> names;
    for (const PersistClass& c : registry().classes)
        names.push_back(c.cName);
    return names;
}

// ---- methods and bindings ----------------------------------------------------------------------

void KvRegisterMethod(const std::string& cName, BoundMethod fn) {
    methods()[upper(cName)] = std::move(fn);
}

bool KvHasMethod(const std::string& cName) {
    return !cName.empty() && methods().count(upper(cName)) > 0;
}

Value KvSendMethod(TObject& oTarget, const std::string& cName, const ValueList& aArgs) {
    auto it = methods().find(upper(cName));
    if (it == methods().end()) return Value{};
    // A copy: the method may register others.
    BoundMethod fn = it->second;
    return fn(oTarget, aArgs);
}

std::optional<std::string> KvEventMethod(TObject& o, const std::string& cEvent) {
    const PersistClass* cls = KvClassOf(o);
    if (!cls) return std::nullopt;
    auto ev = cls->eventSlots.find(cEvent);
    if (ev == cls->eventSlots.end() || !ev->second.isSet(o)) return std::nullopt;
    Bindings* b = bindings_of(o);
    if (!b) return std::nullopt;
    auto it = b->names.find(cEvent);
    if (it == b->names.end()) return std::nullopt;
    return it->second;
}

bool KvBindEvent(TObject& o, const std::string& cEvent, const std::string& cMethod) {
    const PersistClass* cls = KvClassOf(o);
    if (!cls || !KvHasMethod(cMethod)) return false;
    auto ev = cls->eventSlots.find(cEvent);
    if (ev == cls->eventSlots.end()) return false;
    ev->second.bind(o, cMethod);
    Bindings* b = bindings_of(o);
    if (!b) {
        Bindings fresh;
        fresh.owner = std::const_pointer_cast<TObject>(o.weak_from_this().lock());
        b = &(bindings()[&o] = std::move(fresh));
    }
    b->names[cEvent] = cMethod;
    return true;
}

// ---- records ---------------------------------------------------------------------------------

std::optional<std::string> KvSaveObject(TObject& o) {
    DepthGuard guard;
    if (guard.too_deep()) return std::nullopt;
    const PersistClass* cls = KvClassOf(o);
    if (!cls) return std::nullopt;
    const std::map<std::string, Value> defaults =
        cls->defaults ? cls->defaults(o) : std::map<std::string, Value>{};
    std::vector<std::string> entries;
    for (const std::string& name : cls->properties(o)) {
        auto slot = cls->slots.find(name);
        if (slot == cls->slots.end()) continue;
        const Value v = slot->second.get(o);
        auto d = defaults.find(name);
        if (same_value(v, d != defaults.end() ? d->second : Value{})) continue;
        auto record = encode(v);
        if (!record) return std::nullopt;
        auto entry = KvWriteEntry(name, *record);
        if (!entry) return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    if (cls->events)
        for (const auto& ev : cls->events(o)) {
            if (ev.empty()) continue;
            auto method = KvEventMethod(o, ev[0]);
            if (!method) continue;
            auto record = KvWriteValueRecord('C', *method);
            if (!record) return std::nullopt;
            auto entry = KvWriteEntry(ev[0], *record);
            if (!entry) return std::nullopt;
            entries.push_back(std::move(*entry));
        }
    return KvWriteObjectRecord(o.ClassName(), entries);
}

std::optional<std::string> ASAVE(const ValueList& aList) {
    DepthGuard guard;
    if (guard.too_deep()) return std::nullopt;
    std::vector<std::string> elements;
    elements.reserve(aList.size());
    for (const Value& v : aList) {
        auto r = encode(v);
        if (!r) return std::nullopt;
        elements.push_back(std::move(*r));
    }
    return KvWriteArrayRecord(elements);
}

bool KvLoadObject(TObject& o, std::string_view cData) {
    const PersistClass* cls = KvClassOf(o);
    if (!cls) return false;
    auto entries = KvParseEntries(KvRecordBytes(cData));
    if (!entries || !valid_entries(*cls, *entries) || !within_limits(*entries)) return false;
    apply_entries(*cls, o, *entries);
    return true;
}

std::optional<ValueList> AREAD(std::string_view cData) {
    auto elements = KvParseArrayBody(KvRecordBytes(cData));
    if (!elements) return std::nullopt;
    RecordNode node;
    node.cType = 'A';
    node.aElements = std::move(*elements);
    if (!valid_list(node) || !within_limits(node)) return std::nullopt;
    return list_value(node).AsList();
}

std::shared_ptr<TObject> OREAD(std::string_view cData) {
    auto node = KvParseObjectBody(KvRecordBytes(cData));
    if (!node || !valid_object(*node, {}) || !within_limits(*node)) return nullptr;
    return make_object(*node, false);
}

std::shared_ptr<TObject> KvReadObject(const std::string& cClassName, std::string_view cEntries) {
    auto entries = KvParseEntries(KvRecordBytes(cEntries));
    if (!entries) return nullptr;
    RecordNode node;
    node.cType = 'O';
    node.cClassName = cClassName;
    node.aEntries = std::move(*entries);
    if (!valid_object(node, {}) || !within_limits(node)) return nullptr;
    return make_object(node, false);
}

void KvEndLoaded(const Value& xValue) {
    for (const auto& x : objects_in(xValue))
        if (LoadedObject* e = loaded_entry(*x)) {
            --e->shares;
            end_object(x);
        }
}

bool KvIsLoaded(const TObject& o) {
    return loaded_entry(o) != nullptr;
}

// ---- text form -------------------------------------------------------------------------------

std::string ATOTEXT(const ValueList& aList, const std::string& cName, int nIndent) {
    const std::string S = spaces(nIndent);
    std::string out;
    for (std::size_t i = 0; i < aList.size(); ++i) {
        const Value& v = aList[i];
        const std::string item = cName + "[ " + std::to_string(i + 1) + " ]";
        const std::string prefix = S + "::" + item + " = ";
        if (v.IsText())
            out += prefix + "\"" + v.AsText() + "\"" + kCrLf;
        else if (v.IsLogical() || v.IsNumber())
            out += prefix + CVALTOCHAR(v) + kCrLf;
        else if (v.IsAbsent())
            out += prefix + "nil" + kCrLf;
        else if (v.IsList())
            out += ATOTEXT(v.AsList(), item, nIndent + 3) + kCrLf;
        else if (v.IsObject() && v.AsObject())
            out += KvSaveObjectText(*v.AsObject(), nIndent, item) + kCrLf + kCrLf;
        // dates and callbacks: nothing
    }
    return out;
}

std::string KvSaveObjectText(TObject& o, int nIndent, const std::string& cName) {
    DepthGuard guard;
    if (guard.too_deep()) return {};
    const PersistClass* cls = KvClassOf(o);
    if (!cls) return {};
    const std::string S = spaces(nIndent);

    std::string var;
    std::string classText = nIndent > 0 ? capitalised(o.ClassName()) : o.ClassName();
    bool colons = nIndent > 0;
    switch (cls->textStyle) {
    case TextStyle::Window: {
        auto slot = cls->slots.find("cVarName");
        if (slot != cls->slots.end()) {
            Value v = slot->second.get(o);
            if (v.IsAbsent() && slot->second.set) {
                slot->second.set(o, Value("noname"));
                v = slot->second.get(o);
            }
            var = v.IsText() ? v.AsText() : "noname";
        } else {
            var = "noname";
        }
        break;
    }
    case TextStyle::Value:
        var = cls->cTextVarName;
        break;
    case TextStyle::Menu: {
        colons = true;
        classText = capitalised(o.ClassName());
        var = cName;
        if (var.empty())
            if (auto slot = cls->slots.find("cVarName"); slot != cls->slots.end()) {
                const Value v = slot->second.get(o);
                if (v.IsText()) var = v.AsText();
            }
        if (var.empty()) var = "noname";
        break;
    }
    }

    std::string out =
        S + "OBJECT " + (colons ? "::" : "") + var + " AS " + classText + kCrLf + kCrLf;

    const std::map<std::string, Value> defaults =
        cls->defaults ? cls->defaults(o) : std::map<std::string, Value>{};
    for (const std::string& name : cls->properties(o)) {
        auto slot = cls->slots.find(name);
        if (slot == cls->slots.end()) continue;
        const Value v = slot->second.get(o);
        auto d = defaults.find(name);
        if (same_value(v, d != defaults.end() ? d->second : Value{})) continue;
        if (v.IsObject() && v.AsObject()) {
            out += kCrLf;
            out += KvSaveObjectText(*v.AsObject(), nIndent + 3);
            continue;
        }
        start_line(out);
        if (v.IsText()) {
            out += S + "   ::" + name + " = \"" + v.AsText() + "\"" + kCrLf;
        } else if (v.IsList()) {
            out += spaces(nIndent + 3) + "::" + name + " = Array( " +
                   std::to_string(v.AsList().size()) + " )" + kCrLf + kCrLf;
            out += ATOTEXT(v.AsList(), name, nIndent + 3);
            if (cls->textStyle != TextStyle::Value && !ends_with(out, "ENDOBJECT\r\n\r\n"))
                out += kCrLf;
        } else {
            out += S + "   ::" + name + " = " + CVALTOCHAR(v) + kCrLf;
        }
    }

    if (cls->events && cls->textStyle != TextStyle::Value)
        for (const auto& ev : cls->events(o)) {
            if (ev.empty()) continue;
            auto method = KvEventMethod(o, ev[0]);
            if (!method) continue;
            start_line(out);
            std::string params;
            if (cls->textStyle == TextStyle::Menu) {
                params = " Self";
                for (std::size_t i = 1; i < ev.size(); ++i)
                    params += ", " + ev[i];
                out += S + "   ::" + ev[0] + " = { |" + params + " | ::" + *method + "(" + params +
                       " ) }" + kCrLf;
                continue;
            }
            for (std::size_t i = 1; i < ev.size(); ++i)
                params += (i == 1 ? " " : ", ") + ev[i];
            const bool parent = cls->hasParent && cls->hasParent(o);
            out += S + "   ::" + ev[0] + " = { |" + params + " | " + (parent ? "::oWnd:" : " ::") +
                   *method + "(" + params + " )" + " }" + kCrLf;
        }

    out += kCrLf + S + "ENDOBJECT";
    if (cls->textStyle == TextStyle::Value && nIndent > 0) out += kCrLf;
    return out;
}

// ---- property files ----------------------------------------------------------------------------

bool KvSaveObjectFile(TObject& o, const std::string& cFile) {
    const auto record = KvSaveObject(o);
    if (!record || cFile.empty()) return false;
    std::FILE* f = std::fopen(cFile.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(record->data(), 1, record->size(), f) == record->size();
    ok = std::fputc(kRecordFileEnd, f) != EOF && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool KvLoadObjectFile(TObject& o, const std::string& cFile) {
    // Anything larger cannot be a property file (the record's length is 16 bits).
    constexpr std::size_t kMaxFile = 3 + kRecordMaxLength + 1;
    const std::optional<std::string> bytes = platform::read_file_bounded(cFile, kMaxFile);
    if (!bytes) return false;
    auto node = KvParsePropertyFile(KvRecordBytes(*bytes));
    if (!node) return false;
    // The properties go into this object, whatever class the file names: the record is
    // checked against this object's class.
    const PersistClass* cls = KvClassOf(o);
    if (!cls || !KvFindClass(node->cClassName) || !valid_entries(*cls, node->aEntries) ||
        !within_limits(node->aEntries))
        return false;
    apply_entries(*cls, o, node->aEntries);
    return true;
}

} // namespace korvel
