// The framework's classes as the persistence sees them: the property tables, defaults and
// factories of windows, controls, list boxes, buttons, brushes, fonts, menus and menu items;
// the bindable methods of windows; and the classes' Save, Load and SaveToText.
#include "classes/bitmap.h"
#include "classes/brush.h"
#include "classes/button.h"
#include "classes/checkbox.h"
#include "classes/combobox.h"
#include "classes/control.h"
#include "classes/dialog.h"
#include "classes/folderex.h"
#include "classes/font.h"
#include "classes/group.h"
#include "classes/iconctrl.h"
#include "classes/listbox.h"
#include "classes/menu.h"
#include "classes/mget.h"
#include "classes/msgbar.h"
#include "classes/persist.h"
#include "classes/radio.h"
#include "classes/say.h"
#include "classes/scrollbar.h"
#include "classes/window.h"
#include "function/resources.h"
#include "platform/menu.h"
#include "winapi/gdiobj.h"
#include "winapi/msgbox.h"

#include <filesystem>

namespace korvel {

namespace {

template <class T> T& as(TObject& o) {
    return dynamic_cast<T&>(o);
}

template <class T> Value opt(const Opt<T>& v) {
    return v ? Value(*v) : Value{};
}

int to_int(const Value& v) {
    return static_cast<int>(v.AsInt());
}

Color to_color(const Value& v) {
    return static_cast<Color>(v.AsInt());
}

Opt<std::string> opt_text(const Value& v) {
    if (v.IsText()) return v.AsText();
    return std::nullopt;
}

// A callback member as a value: a stand-in callable, so that it is written as a callback ("B")
// and never compares equal to a default.
Value callback_value(bool lSet) {
    if (!lSet) return Value{};
    return Value(ValueFn([](const ValueList&) { return Value{}; }));
}

PropertySlot text_slot(std::function<Value(TObject&)> get,
                       std::function<void(TObject&, const Value&)> set) {
    return {PropKind::Text, {}, std::move(get), std::move(set)};
}

PropertySlot slot_of(PropKind kind, std::function<Value(TObject&)> get,
                     std::function<void(TObject&, const Value&)> set, std::string cClass = {}) {
    return {kind, std::move(cClass), std::move(get), std::move(set)};
}

// An integer property that takes only values from `nLowest` to `nHighest`.
PropertySlot integer_slot(int nLowest, int nHighest, std::function<Value(TObject&)> get,
                          std::function<void(TObject&, const Value&)> set) {
    PropertySlot slot = slot_of(PropKind::Integer, std::move(get), std::move(set));
    slot.nLowest = nLowest;
    slot.nHighest = nHighest;
    return slot;
}

// The positions and sizes every backend can give a window (X takes 16-bit positions and
// sizes): geometry read from a record stays within them.
constexpr int kCoordinateLowest = -32768;
constexpr int kCoordinateHighest = 32767;
constexpr int kExtentHighest = 32767;

// The window an event of a window is sent to: its parent when it has one, else itself.
std::shared_ptr<TWindow> event_target(const std::weak_ptr<TWindow>& w) {
    std::shared_ptr<TWindow> self = w.lock();
    if (!self) return nullptr;
    if (std::shared_ptr<TWindow> parent = self->oWnd.lock()) return parent;
    return self;
}

std::weak_ptr<TWindow> weak_window(TObject& o) {
    return std::dynamic_pointer_cast<TWindow>(o.weak_from_this().lock());
}

Value send_to(const std::weak_ptr<TWindow>& w, const std::string& cMethod, const ValueList& args) {
    std::shared_ptr<TWindow> target = event_target(w);
    if (!target) return Value{};
    return KvSendMethod(*target, cMethod, args);
}

// ---- windows ---------------------------------------------------------------------------------

// What a window built with New() and no arguments has (see TWindow::New and GetFont), without
// building one.
std::shared_ptr<TFont> default_window_font() {
    static std::shared_ptr<TFont> f = [] {
        auto o = std::make_shared<TFont>();
        o->cFaceName = GETSYSFONT();
        o->nInpHeight = -12;
        o->nInpWidth = 0;
        o->nEscapement = 0;
        o->nOrientation = 0;
        o->nWeight = 0;
        o->nCharSet = 0;
        o->nOutPrecision = 0;
        o->nClipPrecision = 0;
        o->nQuality = 0;
        o->nPitchFamily = 0;
        return o;
    }();
    return f;
}

std::map<std::string, Value> window_defaults(const TObject&) {
    // Character cells of 16 x 8 pixels: rows 2 to 20, columns 2 to 70.
    const int top = 2 * 16, left = 2 * 8, bottom = 20 * 16, right = 70 * 8;
    return {{"cTitle", Value("")},
            {"nClrText", Value(GETSYSCOLOR(8))},
            {"nClrPane", Value(GETSYSCOLOR(5))},
            {"nTop", Value(top)},
            {"nLeft", Value(left)},
            {"nWidth", Value(right - left + 1)},
            {"nHeight", Value(bottom - top + 1)},
            {"oFont", Value(default_window_font())}};
}

void place(TWindow& w, Opt<int> nTop, Opt<int> nLeft) {
    if (nTop) w.nTop = *nTop;
    if (nLeft) w.nLeft = *nLeft;
    if (w.hWnd) w.Move(w.nTop, w.nLeft);
}
// A menu read from a record takes its items back the way a submenu takes its rows (drawn by
// the owner); as a window's menu bar its own entries become plain bar entries again, as the
// builder makes them, so that the bar looks as it did when it was saved.
void as_menu_bar(TMenu& m) {
    namespace mf = platform::menu_flag;
    if (m.lPopup || m.lSysMenu || m.l2007.value_or(false) || !m.hMenu) return;
    for (std::size_t p = 0; p < m.aMenuItems.size(); ++p) {
        const TMenuItem& item = *m.aMenuItems[p];
        if (!item.cPrompt || item.hBitmap) continue;
        const auto pos = static_cast<std::uint32_t>(p);
        const auto info = platform::menu_item_info(m.hMenu, pos, platform::ItemBy::Position);
        if (!info || !(info->type & mf::owner_draw)) continue;
        const std::uint32_t flags =
            mf::by_position | (info->type & mf::type_mask & ~mf::owner_draw) | info->state;
        platform::modify_menu(m.hMenu, pos, flags, info->submenu ? info->submenu : info->id,
                              *item.cPrompt);
    }
}

std::map<std::string, PropertySlot> window_slots() {
    std::map<std::string, PropertySlot> s;
    s["cTitle"] = text_slot(
        [](TObject& o) {
            auto& w = as<TWindow>(o);
            return Value(w.hWnd ? w.GetText() : w.cCaption.value_or(""));
        },
        [](TObject& o, const Value& v) { as<TWindow>(o).cTitle(v.AsText()); });
    s["cVarName"] =
        text_slot([](TObject& o) { return opt(as<TWindow>(o).cVarName); },
                  [](TObject& o, const Value& v) { as<TWindow>(o).cVarName = opt_text(v); });
    s["nClrText"] = slot_of(
        PropKind::Color, [](TObject& o) { return opt(as<TWindow>(o).nClrText); },
        [](TObject& o, const Value& v) { as<TWindow>(o).nClrText = to_color(v); });
    // The background colour brings the brush along, so the window paints what it was loaded
    // with.
    s["nClrPane"] = slot_of(
        PropKind::Color, [](TObject& o) { return opt(as<TWindow>(o).nClrPane); },
        [](TObject& o, const Value& v) { as<TWindow>(o).SetColor(std::nullopt, to_color(v)); });
    s["bClrGrad"] = slot_of(
        PropKind::Any, [](TObject& o) { return callback_value(bool(as<TWindow>(o).bClrGrad)); },
        nullptr);
    // The position moves the native window too: a value only stored would be overwritten by
    // the window's real position at its next move or size change.
    s["nTop"] = integer_slot(
        kCoordinateLowest, kCoordinateHighest,
        [](TObject& o) { return Value(as<TWindow>(o).nTop); },
        [](TObject& o, const Value& v) { place(as<TWindow>(o), to_int(v), std::nullopt); });
    s["nLeft"] = integer_slot(
        kCoordinateLowest, kCoordinateHighest,
        [](TObject& o) { return Value(as<TWindow>(o).nLeft); },
        [](TObject& o, const Value& v) { place(as<TWindow>(o), std::nullopt, to_int(v)); });
    // The window's own size (for a bitmap control too, whose nWidth() is its picture's).
    s["nWidth"] = integer_slot(
        0, kExtentHighest, [](TObject& o) { return Value(as<TWindow>(o).nWidth()); },
        [](TObject& o, const Value& v) { as<TWindow>(o).nWidth(to_int(v)); });
    s["nHeight"] = integer_slot(
        0, kExtentHighest, [](TObject& o) { return Value(as<TWindow>(o).nHeight()); },
        [](TObject& o, const Value& v) { as<TWindow>(o).nHeight(to_int(v)); });
    s["Cargo"] = slot_of(
        PropKind::Any, [](TObject& o) { return as<TWindow>(o).Cargo; },
        [](TObject& o, const Value& v) { as<TWindow>(o).Cargo = v; });
    s["oMenu"] = slot_of(
        PropKind::Object, [](TObject& o) { return Value(as<TWindow>(o).oMenu); },
        [](TObject& o, const Value& v) {
            auto& w = as<TWindow>(o);
            auto menu = std::dynamic_pointer_cast<TMenu>(v.AsObject());
            // The window owns its menu: the one a loaded menu replaces is ended.
            std::shared_ptr<TMenu> old = w.oMenu;
            if (menu) as_menu_bar(*menu);
            w.SetMenu(menu);
            if (old && old != menu) old->End();
        },
        "TMENU");
    s["oFont"] = slot_of(
        PropKind::Object, [](TObject& o) { return Value(as<TWindow>(o).oFont); },
        [](TObject& o, const Value& v) {
            auto font = std::dynamic_pointer_cast<TFont>(v.AsObject());
            if (!font) return;
            // The window takes its own share and gives back the old one; the share the
            // reading made is given back here.
            as<TWindow>(o).SetFont(font);
            font->End();
        },
        "TFONT");
    return s;
}

using Setter = std::function<void(TWindow&, const std::weak_ptr<TWindow>&, const std::string&)>;

EventSlot window_event(Setter bind, std::function<bool(TWindow&)> isSet) {
    EventSlot e;
    e.bind = [bind = std::move(bind)](TObject& o, const std::string& m) {
        bind(as<TWindow>(o), weak_window(o), m);
    };
    e.isSet = [isSet = std::move(isSet)](TObject& o) { return isSet(as<TWindow>(o)); };
    return e;
}

std::map<std::string, EventSlot> window_events() {
    std::map<std::string, EventSlot> e;
    e["OnClick"] = window_event(
        [](TWindow& w, const std::weak_ptr<TWindow>& wk, const std::string& m) {
            w.OnClick = [wk, m](int r, int c, int k) { return send_to(wk, m, {r, c, k}); };
        },
        [](TWindow& w) { return bool(w.OnClick); });
    e["OnMouseMove"] = window_event(
        [](TWindow& w, const std::weak_ptr<TWindow>& wk, const std::string& m) {
            w.OnMouseMove = [wk, m](TWindow&, int r, int c, int k) {
                return send_to(wk, m, {r, c, k});
            };
        },
        [](TWindow& w) { return bool(w.OnMouseMove); });
    e["OnKeyDown"] = window_event(
        [](TWindow& w, const std::weak_ptr<TWindow>& wk, const std::string& m) {
            w.OnKeyDown = [wk, m](TWindow&, int k, std::int64_t f) {
                return send_to(wk, m, {k, f});
            };
        },
        [](TWindow& w) { return bool(w.OnKeyDown); });
    e["OnMove"] = window_event(
        [](TWindow& w, const std::weak_ptr<TWindow>& wk, const std::string& m) {
            w.OnMove = [wk, m](TWindow&) { return send_to(wk, m, {}); };
        },
        [](TWindow& w) { return bool(w.OnMove); });
    e["OnPaint"] = window_event(
        [](TWindow& w, const std::weak_ptr<TWindow>& wk, const std::string& m) {
            w.OnPaint = [wk, m](TWindow&) { return send_to(wk, m, {}); };
        },
        [](TWindow& w) { return bool(w.OnPaint); });
    e["OnResize"] = window_event(
        [](TWindow& w, const std::weak_ptr<TWindow>& wk, const std::string& m) {
            w.OnResize = [wk, m](TWindow&) { return send_to(wk, m, {}); };
        },
        [](TWindow& w) { return bool(w.OnResize); });
    return e;
}

PersistClass window_class() {
    PersistClass c;
    c.cName = "TWINDOW";
    c.properties = [](const TObject& o) { return dynamic_cast<const TWindow&>(o).aProperties(); };
    c.events = [](const TObject& o) { return dynamic_cast<const TWindow&>(o).aEvents(); };
    c.slots = window_slots();
    c.eventSlots = window_events();
    c.defaults = window_defaults;
    c.make = [] {
        auto w = std::make_shared<TWindow>();
        w->New();
        return std::shared_ptr<TObject>(w);
    };
    c.hasParent = [](TObject& o) { return bool(as<TWindow>(o).oWnd); };
    c.lWindow = true;
    // A window a load made and nobody keeps is closed; what its own Cargo holds goes with it.
    c.end = [](TObject& o) {
        auto& w = as<TWindow>(o);
        if (w.hWnd)
            w.End();
        else
            KvEndLoaded(w.Cargo);
    };
    return c;
}

// A window class of the framework that records never make (a dialog is run by the program, a
// message bar belongs to its window): its properties are read into objects the program made.
PersistClass window_subclass(const char* cName) {
    PersistClass c = window_class();
    c.cName = cName;
    c.make = nullptr;
    return c;
}

// What a control made with New() and no arguments has: no title unless the class gives one, no
// 3D look, no alignment, its parent's font, and the class's colours and size where they do not
// depend on what it shows. Names left out are written whenever they are set.
struct ControlDefaults {
    std::string cTitle;
    std::function<Opt<Color>(const TWindow& oParent)> text;
    std::function<Opt<Color>(const TWindow& oParent)> pane;
    std::function<Opt<std::array<int, 2>>(const TControl&)> size; // width, height
};

std::function<std::map<std::string, Value>(const TObject&)> control_defaults(ControlDefaults d) {
    return [d = std::move(d)](const TObject& o) {
        const auto& c = dynamic_cast<const TControl&>(o);
        std::map<std::string, Value> m = {
            {"cTitle", Value(d.cTitle)}, {"l3D", Value(false)}, {"nAlign", Value(1)}};
        const std::shared_ptr<TWindow> parent = c.oWnd;
        if (parent && parent->oFont) m["oFont"] = Value(parent->oFont);
        if (parent && d.text)
            if (Opt<Color> v = d.text(*parent)) m["nClrText"] = Value(*v);
        if (parent && d.pane)
            if (Opt<Color> v = d.pane(*parent)) m["nClrPane"] = Value(*v);
        if (d.size)
            if (auto wh = d.size(c)) {
                m["nTop"] = Value(0);
                m["nLeft"] = Value(0);
                m["nWidth"] = Value((*wh)[0]);
                m["nHeight"] = Value((*wh)[1]);
            }
        return m;
    };
}

std::function<Opt<Color>(const TWindow&)> system_color(int n) {
    return [n](const TWindow&) -> Opt<Color> { return GETSYSCOLOR(n); };
}

// Controls: the window's table with the control's own properties. A control needs a parent to
// exist, so records never make one; their properties are read into controls the program made.
PersistClass control_class(const char* cName = "TCONTROL", ControlDefaults d = {}) {
    PersistClass c = window_subclass(cName);
    c.defaults = control_defaults(std::move(d));
    c.slots["l3D"] = slot_of(
        PropKind::Logical, [](TObject& o) { return Value(as<TControl>(o).l3D()); },
        [](TObject& o, const Value& v) { as<TControl>(o).l3D(v.AsLogical()); });
    c.slots["nAlign"] = integer_slot(
        1, 6, [](TObject& o) { return Value(as<TControl>(o).nAlign()); },
        [](TObject& o, const Value& v) { as<TControl>(o).nAlign(to_int(v)); });
    return c;
}

// Adds values to a class's defaults.
void add_defaults(PersistClass& c, std::map<std::string, Value> more) {
    c.defaults = [base = c.defaults, more = std::move(more)](const TObject& o) {
        auto m = base(o);
        for (const auto& [name, v] : more)
            m[name] = v;
        return m;
    };
}

PersistClass listbox_class() {
    PersistClass c = control_class("TLISTBOX", {"", system_color(8), system_color(5), {}});
    // The items as the values they were given (texts, numbers, logicals, dates, absent); a list
    // read back refills the native list. A list or an object is no item: it is shown as its
    // text (and an object a load made for it is ended).
    c.slots["aItems"] = slot_of(
        PropKind::List, [](TObject& o) { return Value(as<TListBox>(o).aValues()); },
        [](TObject& o, const Value& v) {
            ValueList items;
            for (const Value& e : v.AsList())
                items.push_back(e.IsList() || e.IsObject() ? Value(CVALTOCHAR(e)) : e);
            as<TListBox>(o).SetItems(std::move(items));
        });
    add_defaults(c, {{"aItems", Value(ValueList{})}});
    return c;
}

PersistClass combobox_class() {
    PersistClass c = control_class("TCOMBOBOX", {"", system_color(8), system_color(5), {}});
    // As a list box's: the items as the values they were given; read back, they refill the
    // native list.
    c.slots["aItems"] = slot_of(
        PropKind::List, [](TObject& o) { return Value(as<TComboBox>(o).aValues()); },
        [](TObject& o, const Value& v) {
            ValueList items;
            for (const Value& e : v.AsList())
                items.push_back(e.IsList() || e.IsObject() ? Value(CVALTOCHAR(e)) : e);
            as<TComboBox>(o).SetItems(std::move(items));
        });
    add_defaults(c, {{"aItems", Value(ValueList{})}});
    return c;
}

PersistClass bitmap_class() {
    const auto size = [](const TControl& c) -> Opt<std::array<int, 2>> {
        // Without a picture a new control is 100 x 100.
        if (dynamic_cast<const TBitmap&>(c).hBitmap) return std::nullopt;
        return std::array<int, 2>{100, 100};
    };
    PersistClass c = control_class("TBITMAP", {"", system_color(8), system_color(15), size});
    c.slots["cBmpFile"] = text_slot([](TObject& o) { return Value(as<TBitmap>(o).cBmpFile); },
                                    [](TObject& o, const Value& v) {
                                        if (!v.AsText().empty())
                                            as<TBitmap>(o).ReLoad(std::string(), v.AsText());
                                    });
    c.slots["lStretch"] = slot_of(
        PropKind::Logical, [](TObject& o) { return Value(as<TBitmap>(o).lStretch); },
        [](TObject& o, const Value& v) {
            auto& b = as<TBitmap>(o);
            if (b.lStretch == v.AsLogical()) return;
            b.lStretch = v.AsLogical();
            if (b.hWnd) {
                b.ScrollAdjust();
                b.Refresh();
            }
        });
    c.slots["nZoom"] = integer_slot(
        1, 64, [](TObject& o) { return Value(as<TBitmap>(o).nZoom); },
        [](TObject& o, const Value& v) { as<TBitmap>(o).Zoom(to_int(v)); });
    add_defaults(c, {{"cBmpFile", Value("")}, {"lStretch", Value(false)}, {"nZoom", Value(1)}});
    return c;
}

PersistClass scrollbar_class() {
    // A new bar is vertical, 16 x 100.
    const auto size = [](const TControl&) -> Opt<std::array<int, 2>> {
        return std::array<int, 2>{16, 100};
    };
    PersistClass c = control_class("TSCROLLBAR", {"", system_color(5), system_color(0), size});
    c.slots["nMin"] = slot_of(
        PropKind::Integer, [](TObject& o) { return Value(as<TScrollBar>(o).nMin); },
        [](TObject& o, const Value& v) {
            auto& b = as<TScrollBar>(o);
            b.SetRange(to_int(v), b.nMax);
        });
    c.slots["nMax"] = slot_of(
        PropKind::Integer, [](TObject& o) { return Value(as<TScrollBar>(o).nMax); },
        [](TObject& o, const Value& v) {
            auto& b = as<TScrollBar>(o);
            b.SetRange(b.nMin, to_int(v));
        });
    c.slots["nPgStep"] = integer_slot(
        1, 2147483647, [](TObject& o) { return Value(as<TScrollBar>(o).nPgStep); },
        [](TObject& o, const Value& v) { as<TScrollBar>(o).nPgStep = to_int(v); });
    c.slots["nOrientation"] = integer_slot(
        1, 2, [](TObject& o) { return Value(as<TScrollBar>(o).nOrientation()); },
        [](TObject& o, const Value& v) {
            auto& b = as<TScrollBar>(o);
            b.nOrientation(to_int(v));
            b.lVertical = to_int(v) == 1;
        });
    add_defaults(c, {{"nMin", Value(0)},
                     {"nMax", Value(0)},
                     {"nPgStep", Value(1)},
                     {"nOrientation", Value(1)}});
    return c;
}

PersistClass button_class() {
    // A new button says "&Button" and is as wide as six pixels a letter make it, 43 x 14.
    PersistClass c =
        control_class("TBUTTON", {"&Button", {}, {}, [](const TControl&) {
                                      return Opt<std::array<int, 2>>(std::array<int, 2>{43, 14});
                                  }});

    EventSlot click;
    click.bind = [](TObject& o, const std::string& m) {
        std::weak_ptr<TWindow> wk = weak_window(o);
        as<TButton>(o).OnClick = [wk, m](TButton& b) {
            return send_to(wk, m, {Value(b.SharedAs<TButton>())});
        };
    };
    click.isSet = [](TObject& o) { return bool(as<TButton>(o).OnClick); };
    c.eventSlots = {{"OnClick", click}};
    return c;
}

// The colours a static text takes from its parent (see TSay::New).
Opt<Color> say_text(const TWindow& p) {
    return p.nClrText ? *p.nClrText : GETSYSCOLOR(8);
}
Opt<Color> say_pane(const TWindow& p) {
    return p.ClassName() == "TWINDOW" && p.nClrPane ? *p.nClrPane : GETSYSCOLOR(15);
}

// A check box and a radio button keep their check; a value read back goes through the control's
// get/set callback too, so the program's variable follows what is shown.
PersistClass checkbox_class() {
    PersistClass c = control_class("TCHECKBOX", {"", say_text, say_pane, {}});
    c.slots["lChecked"] = slot_of(
        PropKind::Logical, [](TObject& o) { return Value(as<TCheckBox>(o).GetCheck()); },
        [](TObject& o, const Value& v) { as<TCheckBox>(o).SetCheck(v.AsLogical()); });
    add_defaults(c, {{"lChecked", Value(false)}});
    return c;
}

PersistClass radio_class() {
    PersistClass c = control_class("TRADIO", {"", say_text, say_pane, {}});
    c.slots["lChecked"] = slot_of(
        PropKind::Logical, [](TObject& o) { return Value(as<TRadio>(o).GetCheck()); },
        [](TObject& o, const Value& v) {
            auto& r = as<TRadio>(o);
            if (std::shared_ptr<TRadMenu> menu = r.oRadMenu.lock()) {
                if (v.AsLogical())
                    menu->SetOption(r.nPos);
                else if (menu->nOption == r.nPos)
                    menu->SetOption(0);
            } else {
                r.SetCheck(v.AsLogical());
            }
        });
    add_defaults(c, {{"lChecked", Value(false)}});
    return c;
}

// A radio group has no window: its chosen position is its value.
PersistClass radmenu_class() {
    PersistClass c = control_class("TRADMENU");
    c.slots["nOption"] = integer_slot(
        0, 32767, [](TObject& o) { return Value(as<TRadMenu>(o).nOption); },
        [](TObject& o, const Value& v) { as<TRadMenu>(o).SetOption(to_int(v)); });
    c.defaults = [](const TObject&) { return std::map<std::string, Value>{{"nOption", Value(0)}}; };
    return c;
}

PersistClass dialog_class() {
    PersistClass c = window_subclass("TDIALOG");
    c.defaults = [](const TObject&) {
        return std::map<std::string, Value>{{"cTitle", Value("")},
                                            {"nClrText", Value(GETSYSCOLOR(18))},
                                            {"nClrPane", Value(GETSYSCOLOR(15))}};
    };
    return c;
}

PersistClass msgbar_class() {
    PersistClass c = window_subclass("TMSGBAR");
    c.defaults = [](const TObject&) {
        return std::map<std::string, Value>{{"cTitle", Value("")},
                                            {"nClrPane", Value(GETSYSCOLOR(15))}};
    };
    return c;
}

PersistClass folder_class() {
    return control_class("TFOLDEREX",
                         {"", {}, {}, [](const TControl&) {
                              return Opt<std::array<int, 2>>(std::array<int, 2>{300, 200});
                          }});
}

// ---- brushes and fonts -------------------------------------------------------------------------

PersistClass brush_class() {
    PersistClass c;
    c.cName = "TBRUSH";
    c.properties = [](const TObject&) { return TBrush::aProperties(); };
    c.textStyle = TextStyle::Value;
    c.cTextVarName = "oBrush";
    c.slots["cStyle"] = text_slot([](TObject& o) { return opt(as<TBrush>(o).cStyle); },
                                  [](TObject&, const Value&) {});
    c.slots["cBmpFile"] = text_slot([](TObject& o) { return opt(as<TBrush>(o).cBmpFile); },
                                    [](TObject&, const Value&) {});
    c.slots["cBmpRes"] = text_slot([](TObject& o) { return opt(as<TBrush>(o).cBmpRes); },
                                   [](TObject&, const Value&) {});
    c.slots["nRGBColor"] = slot_of(
        PropKind::Color, [](TObject& o) { return opt(as<TBrush>(o).nRGBColor); },
        [](TObject&, const Value&) {});
    // Whether the brush is a stock one follows from the others: written, never read back.
    c.slots["lSystem"] = slot_of(
        PropKind::Logical, [](TObject& o) { return Value(as<TBrush>(o).lSystem); }, nullptr);
    c.defaults = [](const TObject&) {
        return std::map<std::string, Value>{{"lSystem", Value(false)}};
    };
    c.obtain = [](const std::map<std::string, Value>& a) -> std::shared_ptr<TObject> {
        auto get = [&](const char* n) {
            auto it = a.find(n);
            return it == a.end() ? Value{} : it->second;
        };
        Opt<Color> color;
        if (Value v = get("nRGBColor"); v.IsNumber()) color = to_color(v);
        return TBrush::New(opt_text(get("cStyle")), color, opt_text(get("cBmpFile")),
                           opt_text(get("cBmpRes")));
    };
    c.end = [](TObject& o) { as<TBrush>(o).End(); };
    return c;
}

// The font's published properties and, after them, the rest of what describes a font: a font
// read back is the same font, size included.
const std::vector<std::string>& font_saved_properties() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = TFont::aProperties();
        for (const char* extra : {"nInpHeight", "nInpWidth", "nEscapement", "nOutPrecision",
                                  "nClipPrecision", "nQuality", "nPitchFamily"})
            n.emplace_back(extra);
        return n;
    }();
    return names;
}

// The attributes of a font made with New() and no arguments: the stock system font, for which
// nothing is created or cached.
std::map<std::string, Value> font_defaults() {
    std::shared_ptr<TFont> fresh = TFont::New();
    std::map<std::string, Value> d;
    const PersistClass* self = KvFindClass("TFONT");
    for (const auto& [name, slot] : self->slots)
        d[name] = slot.get(*fresh);
    fresh->End();
    return d;
}

PersistClass font_class() {
    PersistClass c;
    c.cName = "TFONT";
    c.properties = [](const TObject&) { return font_saved_properties(); };
    c.textStyle = TextStyle::Value;
    c.cTextVarName = "oFont";
    auto nop = [](TObject&, const Value&) {};
    c.slots["cFaceName"] = text_slot([](TObject& o) { return Value(as<TFont>(o).cFaceName); }, nop);
    auto flag = [&](bool TFont::*m) {
        return slot_of(
            PropKind::Logical, [m](TObject& o) { return Value(as<TFont>(o).*m); }, nop);
    };
    c.slots["lBold"] = flag(&TFont::lBold);
    c.slots["lItalic"] = flag(&TFont::lItalic);
    c.slots["lUnderline"] = flag(&TFont::lUnderline);
    c.slots["lStrikeOut"] = flag(&TFont::lStrikeOut);
    auto number = [&](Opt<int> TFont::*m) {
        return slot_of(
            PropKind::Integer, [m](TObject& o) { return opt(as<TFont>(o).*m); }, nop);
    };
    c.slots["nOrientation"] = number(&TFont::nOrientation);
    c.slots["nWeight"] = number(&TFont::nWeight);
    c.slots["nCharSet"] = number(&TFont::nCharSet);
    c.slots["nInpHeight"] = number(&TFont::nInpHeight);
    c.slots["nInpWidth"] = number(&TFont::nInpWidth);
    c.slots["nEscapement"] = number(&TFont::nEscapement);
    c.slots["nOutPrecision"] = number(&TFont::nOutPrecision);
    c.slots["nClipPrecision"] = number(&TFont::nClipPrecision);
    c.slots["nQuality"] = number(&TFont::nQuality);
    c.slots["nPitchFamily"] = number(&TFont::nPitchFamily);
    // An old name of a member no font has any more: accepted and ignored.
    c.renamed = {{"n_Style", ""}};
    c.defaults = [](const TObject&) { return font_defaults(); };
    c.obtain = [](const std::map<std::string, Value>& read) -> std::shared_ptr<TObject> {
        // What the record leaves out is what it left out because it was the default.
        std::map<std::string, Value> a = font_defaults();
        for (const auto& [name, v] : read)
            a[name] = v;
        auto get = [&](const char* n) {
            auto it = a.find(n);
            return it == a.end() ? Value{} : it->second;
        };
        auto num = [&](const char* n) -> Opt<int> {
            Value v = get(n);
            if (!v.IsNumber()) return std::nullopt;
            return to_int(v);
        };
        auto flag = [&](const char* n) -> Opt<bool> {
            Value v = get(n);
            if (!v.IsLogical()) return std::nullopt;
            return v.AsLogical();
        };
        return TFont::New(opt_text(get("cFaceName")), num("nInpWidth"), num("nInpHeight"), false,
                          flag("lBold"), num("nEscapement"), num("nOrientation"), num("nWeight"),
                          flag("lItalic"), flag("lUnderline"), flag("lStrikeOut"), num("nCharSet"),
                          num("nOutPrecision"), num("nClipPrecision"), num("nQuality"), nullptr,
                          num("nPitchFamily"));
    };
    c.end = [](TObject& o) { as<TFont>(o).End(); };
    return c;
}

// ---- menus -----------------------------------------------------------------------------------

PersistClass menu_class() {
    PersistClass c;
    c.cName = "TMENU";
    c.properties = [](const TObject&) { return TMenu::aProperties(); };
    c.events = [](const TObject&) { return TMenu::aEvents(); };
    c.textStyle = TextStyle::Menu;
    c.slots["aItems"] = slot_of(
        PropKind::List,
        [](TObject& o) {
            ValueList l;
            for (const auto& item : as<TMenu>(o).aMenuItems)
                l.emplace_back(item);
            return Value(std::move(l));
        },
        [](TObject& o, const Value& v) {
            std::vector<std::shared_ptr<TMenuItem>> items;
            for (const Value& e : v.AsList())
                if (auto item = std::dynamic_pointer_cast<TMenuItem>(e.AsObject()))
                    items.push_back(item);
            as<TMenu>(o)._aItems(items);
        });
    c.slots["cVarName"] =
        text_slot([](TObject& o) { return opt(as<TMenu>(o).cVarName); },
                  [](TObject& o, const Value& v) { as<TMenu>(o).cVarName = opt_text(v); });
    EventSlot init;
    init.bind = [](TObject& o, const std::string& m) {
        std::weak_ptr<TObject> wk = o.weak_from_this();
        as<TMenu>(o).OnInit = Value(ValueFn([wk, m](const ValueList& args) {
            std::shared_ptr<TObject> self = wk.lock();
            return self ? KvSendMethod(*self, m, args) : Value{};
        }));
    };
    init.isSet = [](TObject& o) { return !as<TMenu>(o).OnInit.IsAbsent(); };
    c.eventSlots = {{"OnInit", init}};
    c.defaults = [](const TObject&) {
        return std::map<std::string, Value>{{"aItems", Value(ValueList{})}};
    };
    c.make = [] { return std::shared_ptr<TObject>(TMenu::New()); };
    c.end = [](TObject& o) { as<TMenu>(o).End(); };
    return c;
}

PersistClass menu_item_class() {
    PersistClass c;
    c.cName = "TMENUITEM";
    c.properties = [](const TObject&) { return TMenuItem::aProperties(); };
    c.events = [](const TObject&) { return TMenuItem::aEvents(); };
    c.textStyle = TextStyle::Menu;
    c.slots["cCaption"] =
        text_slot([](TObject& o) { return Value(as<TMenuItem>(o).cCaption()); },
                  [](TObject& o, const Value& v) { as<TMenuItem>(o).SetPrompt(v.AsText()); });
    c.slots["cMsg"] =
        text_slot([](TObject& o) { return opt(as<TMenuItem>(o).cMsg); },
                  [](TObject& o, const Value& v) { as<TMenuItem>(o).cMsg = opt_text(v); });
    c.slots["cVarName"] =
        text_slot([](TObject& o) { return Value(as<TMenuItem>(o).cVarName); },
                  [](TObject& o, const Value& v) { as<TMenuItem>(o).cVarName = v.AsText(); });
    auto flag = [](bool TMenuItem::*m) {
        return slot_of(
            PropKind::Logical, [m](TObject& o) { return Value(as<TMenuItem>(o).*m); },
            [m](TObject& o, const Value& v) { as<TMenuItem>(o).*m = v.AsLogical(); });
    };
    c.slots["lActive"] = flag(&TMenuItem::lActive);
    c.slots["lBreak"] = flag(&TMenuItem::lBreak);
    c.slots["lChecked"] = flag(&TMenuItem::lChecked);
    // A submenu is written as its menu's record; an action callback as a callback (not read
    // back).
    c.slots["bAction"] = slot_of(
        PropKind::Object,
        [](TObject& o) {
            const MenuAction& a = as<TMenuItem>(o).bAction;
            if (a.IsMenu()) return Value(a.AsMenu());
            return callback_value(a.IsCallback());
        },
        [](TObject& o, const Value& v) {
            auto menu = std::dynamic_pointer_cast<TMenu>(v.AsObject());
            if (!menu) return;
            // The item owns its submenu: the one a loaded submenu replaces is ended.
            auto& item = as<TMenuItem>(o);
            std::shared_ptr<TMenu> old = item.bAction.AsMenu();
            item.bAction = menu;
            if (old && old != menu) old->End();
        },
        "TMENU");
    c.slots["nId"] = slot_of(
        PropKind::Integer, [](TObject& o) { return Value(as<TMenuItem>(o).nId); },
        [](TObject& o, const Value& v) { as<TMenuItem>(o)._nId(to_int(v)); });
    EventSlot activate;
    activate.bind = [](TObject& o, const std::string& m) {
        as<TMenuItem>(o).OnActivate = [m](TMenuItem& item) { return KvSendMethod(item, m, {}); };
    };
    activate.isSet = [](TObject& o) { return bool(as<TMenuItem>(o).OnActivate); };
    EventSlot click;
    click.bind = [](TObject& o, const std::string& m) {
        as<TMenuItem>(o).OnClick = [m](std::shared_ptr<TWindow> w, TMenuItem& item) {
            if (!w) return Value{};
            return KvSendMethod(*w, m, {Value(item.SharedAs<TMenuItem>())});
        };
    };
    click.isSet = [](TObject& o) { return bool(as<TMenuItem>(o).OnClick); };
    c.eventSlots = {{"OnActivate", activate}, {"OnClick", click}};
    c.defaults = [](const TObject& o) {
        const auto& item = dynamic_cast<const TMenuItem&>(o);
        return std::map<std::string, Value>{
            {"cCaption", Value("")},
            {"cVarName", Value("oMItem" + std::to_string(item.nId))},
            {"lActive", Value(true)},
            {"lBreak", Value(false)},
            {"lChecked", Value(false)}};
    };
    c.make = [] { return std::shared_ptr<TObject>(TMenuItem::New()); };
    c.end = [](TObject& o) {
        auto& item = as<TMenuItem>(o);
        if (std::shared_ptr<TMenu> sub = item.bAction.AsMenu()) sub->End();
        item.End();
    };
    return c;
}

// ---- methods that events and the standard submenus call by name --------------------------------

template <class F> BoundMethod window_method(F f) {
    return [f](TObject& o, const ValueList&) -> Value {
        if (auto* w = dynamic_cast<TWindow*>(&o)) return f(*w);
        return Value{};
    };
}

void register_window_methods() {
    KvRegisterMethod("End", window_method([](TWindow& w) { return Value(w.End()); }));
    KvRegisterMethod("UnDo", window_method([](TWindow& w) { return w.UnDo(); }));
    KvRegisterMethod("ReDo", window_method([](TWindow& w) { return w.ReDo(); }));
    KvRegisterMethod("Cut", window_method([](TWindow& w) { return w.Cut(); }));
    KvRegisterMethod("Copy", window_method([](TWindow& w) { return w.Copy(); }));
    KvRegisterMethod("Paste", window_method([](TWindow& w) { return w.Paste(); }));
    KvRegisterMethod("Delete", window_method([](TWindow& w) { return w.Delete(); }));
    KvRegisterMethod("SelectAll", window_method([](TWindow& w) { return w.SelectAll(); }));
    KvRegisterMethod("Find", window_method([](TWindow& w) { return w.Find(); }));
    KvRegisterMethod("FindNext", window_method([](TWindow& w) { return w.FindNext(); }));
    KvRegisterMethod("Replace", window_method([](TWindow& w) { return w.Replace(); }));
    KvRegisterMethod("Properties", window_method([](TWindow& w) { return w.Properties(); }));
    KvRegisterMethod("Print", window_method([](TWindow& w) { return w.Print(); }));
    KvRegisterMethod("Refresh", window_method([](TWindow& w) {
                         w.Refresh();
                         return Value{};
                     }));
    KvRegisterMethod("Show", window_method([](TWindow& w) {
                         w.Show();
                         return Value{};
                     }));
    KvRegisterMethod("Hide", window_method([](TWindow& w) {
                         w.Hide();
                         return Value{};
                     }));
}

} // namespace

void KvRegisterBuiltinClasses() {
    KvRegisterClass(window_class());
    KvRegisterClass(control_class());
    KvRegisterClass(listbox_class());
    KvRegisterClass(button_class());
    KvRegisterClass(brush_class());
    KvRegisterClass(font_class());
    KvRegisterClass(menu_class());
    KvRegisterClass(menu_item_class());
    // The other window classes of the framework, each under its own name with its own
    // published properties.
    KvRegisterClass(dialog_class());
    KvRegisterClass(msgbar_class());
    KvRegisterClass(bitmap_class());
    KvRegisterClass(scrollbar_class());
    KvRegisterClass(folder_class());
    KvRegisterClass(control_class("TSAY", {"", say_text, say_pane, {}}));
    KvRegisterClass(checkbox_class());
    KvRegisterClass(radio_class());
    KvRegisterClass(radmenu_class());
    KvRegisterClass(control_class("TGROUP", {"", say_text, say_pane, {}}));
    KvRegisterClass(control_class("TICONCTRL"));
    KvRegisterClass(control_class("TMULTIGET", {"", system_color(8), system_color(5), {}}));
    KvRegisterClass(control_class("TGET", {"", system_color(8), system_color(5), {}}));
    KvRegisterClass(combobox_class());
    register_window_methods();
}

// ---- the classes' own methods -------------------------------------------------------------------

std::optional<std::string> TWindow::Save() {
    return KvSaveObject(*this);
}

bool TWindow::Load(std::string_view cData) {
    return KvLoadObject(*this, cData);
}

bool TWindow::SaveFile(Opt<std::string> cFile) {
    std::string name = cFile.value_or("");
    if (!cFile && cVarName && cVarName->size() > 1) name = cVarName->substr(1) + ".kvo";
    if (name.empty()) return false;
    return KvSaveObjectFile(*this, name);
}

bool TWindow::LoadFile(const std::string& cFile) {
    std::error_code ec;
    if (cFile.empty() || !std::filesystem::is_regular_file(cFile, ec)) {
        MSGSTOP("File not found: " + cFile);
        return false;
    }
    return KvLoadObjectFile(*this, cFile);
}

std::string TWindow::SaveToText(int nIndent) {
    return KvSaveObjectText(*this, nIndent);
}

std::optional<std::string> TBrush::Save() {
    return KvSaveObject(*this);
}

std::shared_ptr<TBrush> TBrush::Load(std::string_view cData) {
    return std::dynamic_pointer_cast<TBrush>(KvReadObject("TBRUSH", cData));
}

std::string TBrush::SaveToText(int nIndent) {
    return KvSaveObjectText(*this, nIndent);
}

std::optional<std::string> TFont::Save() {
    return KvSaveObject(*this);
}

std::shared_ptr<TFont> TFont::Load(std::string_view cData) {
    return std::dynamic_pointer_cast<TFont>(KvReadObject("TFONT", cData));
}

std::string TFont::SaveToText(int nIndent) {
    return KvSaveObjectText(*this, nIndent);
}

std::optional<std::string> TMenu::Save() {
    return KvSaveObject(*this);
}

bool TMenu::Load(std::string_view cData) {
    return KvLoadObject(*this, cData);
}

std::string TMenu::SaveToText(int nIndent) {
    return KvSaveObjectText(*this, nIndent);
}

std::optional<std::string> TMenuItem::Save() {
    return KvSaveObject(*this);
}

bool TMenuItem::Load(std::string_view cData) {
    return KvLoadObject(*this, cData);
}

std::string TMenuItem::SaveToText(int nIndent, const std::string& cName) {
    return KvSaveObjectText(*this, nIndent, cName.empty() ? cVarName : cName);
}

} // namespace korvel
