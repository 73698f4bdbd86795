// Property persistence: the published properties and event bindings of windows, brushes, fonts
// and menus written as binary records (see record.h) or as a readable text block, and binary
// records read back into objects.
//
// Every class that takes part is described once in the class registry: its upper-case name, how
// to make a fresh object of it, a table of its properties by name (how to read each and, for
// those that can be set, how to assign it) and the values a freshly built object has (the
// defaults that Save and SaveToText leave out). Records name classes; only registered classes
// are ever instantiated from a record, and an "On..." binding binds only to a method of the
// bindable-method table. The formats are described in docs/PERSISTENCE.md.
#pragma once

#include "base/object.h"
#include "base/value.h"
#include "classes/record.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// What a property accepts when it is assigned from a record. The record's type letter must fit
// (a "N" for Integer and Color, a "C" for Text, an "O" of the named class for Object...);
// anything else makes the whole record invalid.
enum class PropKind { Any, Text, Integer, Color, Number, Logical, List, Object };

struct PropertySlot {
    PropKind kind = PropKind::Any;
    std::string cObjectClass; // for Object: the class (or a base of it) the value must be
    std::function<Value(TObject&)> get;
    // The assignment form; empty for a property that is written but never read back (it is
    // then skipped on load).
    std::function<void(TObject&, const Value&)> set;
    // For Integer: the values a record may give (after truncation toward zero); others make
    // the record invalid.
    double nLowest = -2147483648.0;
    double nHighest = 2147483647.0;
};

// How an event member is bound to a method by name.
struct EventSlot {
    // Binds the member to a callback that sends the method, by name, to its target.
    std::function<void(TObject&, const std::string& cMethod)> bind;
    // Whether the member holds a callback at all.
    std::function<bool(TObject&)> isSet;
};

// The differences in the text form between the families.
enum class TextStyle {
    Window, // cVarName as the variable, event lines, an extra line end after a list
    Value,  // brushes and fonts: a fixed variable name, no events, ENDOBJECT line end when nested
    Menu,   // menus and items: "::" always, class name capitalised, "{ | Self" event lines
};

struct PersistClass {
    std::string cName; // upper case: "TWINDOW"
    // The published properties and events of an object of the class, in order.
    std::function<std::vector<std::string>(const TObject&)> properties;
    std::function<std::vector<std::vector<std::string>>(const TObject&)> events;
    std::map<std::string, PropertySlot> slots;
    std::map<std::string, EventSlot> eventSlots;
    // The values of a freshly built object of the class, by property name, computed without
    // building one (no window is made, nothing becomes the default parent). A name that is
    // missing defaults to absent.
    std::function<std::map<std::string, Value>(const TObject&)> defaults;
    // A fresh object of the class for a record to be read into; for classes whose objects are
    // shared by description (brushes, fonts) `obtain` is used instead: it receives the
    // properties read from the record and answers the object (a new share).
    std::function<std::shared_ptr<TObject>()> make;
    std::function<std::shared_ptr<TObject>(const std::map<std::string, Value>&)> obtain;
    // Runs once every property of a record has been assigned.
    std::function<void(TObject&)> finish;
    // Ends an object a load made and nobody keeps (a value replaced by a later load, a value
    // the property did not take, what a window's Cargo holds when the window goes): gives its
    // native objects, shares and ids back. Empty for objects that hold nothing native.
    std::function<void(TObject&)> end;
    // Whether making an object of the class makes a native window (a record may make only a few).
    bool lWindow = false;
    // Whether the object has a parent window (events are then sent to the parent).
    std::function<bool(TObject&)> hasParent;
    TextStyle textStyle = TextStyle::Window;
    std::string cTextVarName; // for TextStyle::Value: "oBrush", "oFont"
    // Old property names still accepted on load, mapped to today's ("" = accepted, ignored).
    std::map<std::string, std::string> renamed;
};

// Registers a class (a later registration of the same name replaces the earlier one, in its
// place). The framework's own classes are registered before first use.
void KvRegisterClass(PersistClass oClass);
// The class registered under the upper-case name, or null.
const PersistClass* KvFindClass(const std::string& cName);
// The registered class that describes an object: its own, else the nearest registered class
// it derives from (the one registered last among those it is a kind of).
const PersistClass* KvClassOf(const TObject& o);
// The registered names, in registration order.
std::vector<std::string> KvClassNames();

// ---- bindable methods ------------------------------------------------------------------------
// Methods that events loaded from a record may call, by name (case does not matter). A method
// receives the object it is sent to and the event's values.
using BoundMethod = std::function<Value(TObject& oTarget, const ValueList& aArgs)>;
void KvRegisterMethod(const std::string& cName, BoundMethod fn);
bool KvHasMethod(const std::string& cName);
// Sends the method to the object; absent when no method of that name is registered.
Value KvSendMethod(TObject& oTarget, const std::string& cName, const ValueList& aArgs = {});

// The method name an event member of an object was bound to by name (absent when the member was
// set by code or is empty), and binding by name.
std::optional<std::string> KvEventMethod(TObject& o, const std::string& cEvent);
// Binds an event member to a method by name, as a record would; false when the class has no
// such event or the method is not bindable.
bool KvBindEvent(TObject& o, const std::string& cEvent, const std::string& cMethod);

// ---- records ---------------------------------------------------------------------------------
// The object record of an object; nothing when the class is not registered or a length would
// not fit in 16 bits.
std::optional<std::string> KvSaveObject(TObject& o);
// The array record of a list.
std::optional<std::string> ASAVE(const ValueList& aList);
// Reads the count and property entries (the record after its class name) into an existing
// object. The whole record is parsed and checked first; when anything is wrong nothing changes
// and the answer is false.
bool KvLoadObject(TObject& o, std::string_view cData);
// A new list from the part of an array record after its length field; nothing when invalid.
std::optional<ValueList> AREAD(std::string_view cData);
// A new object of the class named in the part of an object record after its length field;
// null when the record is invalid or names a class that is not registered.
std::shared_ptr<TObject> OREAD(std::string_view cData);

// A new object of the named class from the count and property entries of a record (the part
// after the class name); null when the record is invalid or the class cannot be made.
std::shared_ptr<TObject> KvReadObject(const std::string& cClassName, std::string_view cEntries);

// The most objects one record may make, and of them the most windows; a record that would make
// more is refused whole.
inline constexpr int kRecordMaxObjects = 1024;
inline constexpr int kRecordMaxWindows = 8;

// Ends the objects in the value (in lists too, at any depth) that a load made and that have not
// been ended yet; other objects are left alone. A window's Destroy calls it on its Cargo.
void KvEndLoaded(const Value& xValue);
// Whether a load made the object and it has not been ended.
bool KvIsLoaded(const TObject& o);

// ---- text form -------------------------------------------------------------------------------
// The text block of an object (cName: the variable name for items of lists and menus).
std::string KvSaveObjectText(TObject& o, int nIndent = 0, const std::string& cName = {});
// The text lines of the elements of a list.
std::string ATOTEXT(const ValueList& aList, const std::string& cName, int nIndent);

// ---- property files ----------------------------------------------------------------------------
// Writes the object record and 0x1A, replacing the file; true only when the record could be
// made and every byte was written and the file closed.
bool KvSaveObjectFile(TObject& o, const std::string& cFile);
// Reads a property file into the object (the class name in the file is not compared with the
// object's). False when the file cannot be read or is not a valid property file.
bool KvLoadObjectFile(TObject& o, const std::string& cFile);

} // namespace korvel
