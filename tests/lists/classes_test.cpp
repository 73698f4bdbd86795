// TListBox and TComboBox: values of any kind, the value through bSetGet, bChange and
// bLDblClick, several selections, controls of a dialog, and their items through a save and load.
#include "classes/combobox.h"
#include "classes/dialog.h"
#include "classes/listbox.h"
#include "classes/persist.h"
#include "platform/combo_box.h"
#include "platform/list_box.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

class ListClasses : public korvel_test::HeadlessTest {
protected:
    // Framework windows are destroyed and their messages pumped while the headless session still
    // runs, so their destruction is handled; only after the base teardown is the framework's
    // record of them forgotten.
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        korvel_test::pump_messages();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }
    // Gives each test a visible popup window at the screen origin to own its controls; the shared
    // pointer keeps it alive for the rest of the test.
    static std::shared_ptr<TWindow> make_main() {
        auto w = std::make_shared<TWindow>();
        w->New(0, 0, 299, 399, "Main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr,
               nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }
    // A click on row i (0-based) of a list window, with the keys held.
    static void click_row(pf::Handle list, int i, int held = 0, bool twice = false) {
        pf::Rect r{};
        pf::send_message(list, pf::list_box_msg::get_item_rect, static_cast<pf::WParam>(i),
                         reinterpret_cast<pf::LParam>(&r));
        const pf::Point p = pf::client_to_screen(list, {r.left + 10, (r.top + r.bottom) / 2});
        if (held) pf::inject_key(held, pf::KeyAction::Press);
        pf::inject_pointer_move(p);
        for (int k = 0; k < (twice ? 2 : 1); ++k) {
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
        }
        if (held) pf::inject_key(held, pf::KeyAction::Release);
        korvel_test::pump_messages();
    }
};

TEST_F(ListClasses, AListOfValuesStoresTheChosenValueThenCallsBChange) {
    auto w = make_main();
    Value chosen = 2.5;
    std::vector<Value> seen_in_change;
    int dbl = 0;
    auto list = std::make_shared<TListBox>();
    list->New({.nRow = 1,
               .nCol = 2,
               .bSetGet =
                   [&](Opt<Value> v) {
                       if (v) chosen = *v;
                       return chosen;
                   },
               .aItems = {1, "two", 2.5, true},
               .oWnd = w,
               .bChange = [&] { seen_in_change.push_back(chosen); },
               .bLDblClick = [&](int, int, int, TWindow&) { ++dbl; }});
    ASSERT_NE(list->hWnd, 0u);
    // Without lPixel, nRow and nCol are not pixels: row 1 and column 2 are expected to become top
    // 18 and left 12.
    EXPECT_EQ(list->nTop, 18);
    EXPECT_EQ(list->nLeft, 12);
    // Each item is shown as text whatever its kind: the number 1 as "1", 2.5 as "2.5", and true as
    // ".T.".
    EXPECT_EQ(list->aItems, (std::vector<std::string>{"1", "two", "2.5", ".T."}));
    // Positions count from 1: the starting value 2.5 is the third item.
    EXPECT_EQ(list->GetPos(), 3); // the value read through bSetGet
    // Row 1 counted from 0 is "two"; the click stores that value through bSetGet and then calls
    // bChange once.
    click_row(list->hWnd, 1);
    EXPECT_EQ(chosen, Value("two"));
    EXPECT_EQ(seen_in_change, (std::vector<Value>{Value("two")})); // stored before bChange
    // The double click on row 0 first selects the value 1 and then calls bLDblClick once.
    click_row(list->hWnd, 0, 0, true);
    EXPECT_EQ(chosen, Value(1));
    EXPECT_EQ(dbl, 1);
    // SetValue finds the item equal to true, the fourth, and selects it.
    list->SetValue(true);
    EXPECT_EQ(list->GetPos(), 4);
    EXPECT_EQ(list->GetValue(), Value(true));
}

TEST_F(ListClasses, MultipleSelectionAnswersTheSelectedRowsAndValues) {
    auto w = make_main();
    Value chosen = ValueList{"b", "d"};
    int changes = 0;
    auto list = std::make_shared<TListBox>();
    list->New({.bSetGet =
                   [&](Opt<Value> v) {
                       if (v) chosen = *v;
                       return chosen;
                   },
               .aItems = {"a", "b", "c", "d", "e"},
               .nHeight = 120,
               .oWnd = w,
               .bChange = [&] { ++changes; },
               .lPixel = true,
               .lMultiple = true});
    // With lMultiple the value is a list: "b" and "d" select positions 2 and 4.
    EXPECT_EQ(list->aSelections(), (std::vector<int>{2, 4}));
    click_row(list->hWnd, 0);                  // a alone
    click_row(list->hWnd, 2, pf::vk::control); // and c
    click_row(list->hWnd, 4, pf::vk::shift);   // c..e from the anchor
    // The plain click leaves only a; the control click adds c and sets the anchor there; the shift
    // click replaces the selection with the range from c to e, so a is gone. Each click calls
    // bChange once, three in all.
    EXPECT_EQ(list->aSelections(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(chosen, Value(ValueList{"c", "d", "e"}));
    EXPECT_EQ(changes, 3);
    // Position 9 lies past the five items and is dropped, leaving 1 and 5; the value follows as
    // "a" and "e".
    list->SetSelections({1, 5, 9});
    EXPECT_EQ(list->aSelections(), (std::vector<int>{1, 5}));
    EXPECT_EQ(list->GetValue(), Value(ValueList{"a", "e"}));
}

TEST_F(ListClasses, SortedListsKeepTheirValuesWithTheirTexts) {
    auto w = make_main();
    auto list = std::make_shared<TListBox>();
    list->New({.aItems = {"pear", "Apple", 3, "fig"}, .oWnd = w, .lSort = true});
    // Sorting moves each value together with its text, so "3" (the number 3) comes first and
    // aValues keeps the same order as aItems.
    EXPECT_EQ(list->aItems, (std::vector<std::string>{"3", "Apple", "fig", "pear"}));
    // An added value goes to its sorted place: "banana" lands at row 2 counted from 0, between
    // "Apple" and "fig".
    list->AddValue(Value("banana"));
    EXPECT_EQ(list->aValues(), (ValueList{3, "Apple", "banana", "fig", "pear"}));
    EXPECT_EQ(pf::list_box_text(list->hWnd, 2), "banana");
    // Select(1) takes the first row, and its value is the number 3, not the text "3".
    list->Select(1);
    EXPECT_EQ(list->GetValue(), Value(3));
}

TEST_F(ListClasses, ListsAndComboBoxesOfADialogAreCreatedFromItsTemplate) {
    auto main = make_main();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Form", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, main, true, nullptr, nullptr, std::nullopt, 300, 200);
    Value tag = ValueList{"y"};
    Value country = "Chile";
    auto list = std::make_shared<TListBox>();
    list->New({.bSetGet =
                   [&](Opt<Value> v) {
                       if (v) tag = *v;
                       return tag;
                   },
               .aItems = {"x", "y", "z"},
               .oWnd = dlg,
               .lPixel = true,
               .lMultiple = true});
    auto combo = std::make_shared<TComboBox>();
    combo->New({.nRow = 10,
                .nCol = 130,
                .bSetGet =
                    [&](Opt<Value> v) {
                        if (v) country = *v;
                        return country;
                    },
                .aItems = {"Austria", "Chile", "Denmark"},
                .oWnd = dlg,
                .lPixel = true});
    EXPECT_EQ(list->hWnd, 0u); // made with the dialog
    // Activating the dialog creates its window and, with it, the list and combo box windows from
    // the dialog's template.
    dlg->Activate({}, {}, {}, false, {}, false);
    ASSERT_NE(list->hWnd, 0u);
    ASSERT_NE(combo->hWnd, 0u);
    EXPECT_TRUE(list->lMultiple);
    EXPECT_EQ(pf::send_message(list->hWnd, pf::list_box_msg::get_count, 0, 0), 3);
    // The value {"y"} selects only the second of the three rows.
    EXPECT_EQ(list->aSelections(), (std::vector<int>{2}));
    EXPECT_EQ(pf::window_text(combo->hWnd), "Chile");
    // Without lEditable the combo box has no field to type in: it is a drop-down list.
    EXPECT_FALSE(combo->lEditable);
    // The user picks a row from the combo box's list: the value follows.
    pf::set_focus(combo->hWnd);
    // Down on the closed box moves the choice from Chile to the next row, and bSetGet stores
    // "Denmark".
    pf::send_message(combo->hWnd, WM_KEYDOWN, pf::vk::down, 0);
    korvel_test::pump_messages();
    EXPECT_EQ(country, Value("Denmark"));
    dlg->End();
}

TEST_F(ListClasses, AnEditableComboBoxTakesTextAndItemValues) {
    auto w = make_main();
    Value country = "Atlantis";
    int changes = 0;
    auto combo = std::make_shared<TComboBox>();
    combo->New({.bSetGet =
                    [&](Opt<Value> v) {
                        if (v) country = *v;
                        return country;
                    },
                .aItems = {"Germany", 49, "Ghana"},
                .oWnd = w,
                .bChange = [&] { ++changes; },
                .lEditable = true});
    const pf::Handle edit = pf::combo_box_edit(combo->hWnd);
    ASSERT_NE(edit, 0u);
    EXPECT_EQ(pf::window_text(edit), "Atlantis"); // a value no item has, as its text
    // A value that matches no item gives position 0.
    EXPECT_EQ(combo->GetPos(), 0);
    // Typing "gh" in the field: completed to Ghana, the value follows once completed.
    pf::set_window_text(edit, "gh");
    // Sent as the combo box's field would send it after each change of its text.
    pf::send_message(combo->hWnd, WM_COMMAND,
                     pf::command_wparam(pf::combo_box_edit_id, pf::edit_notify::change), edit);
    korvel_test::pump_messages();
    // The typed "g" keeps its case and the rest, "hana", comes from the row Ghana. The value
    // stored is the field's text, not the item.
    EXPECT_EQ(pf::window_text(edit), "ghana");
    EXPECT_EQ(country, Value("ghana"));
    EXPECT_EQ(changes, 1);
    // The number 49 matches the item 49, so the field shows "49", and GetValue answers the number,
    // not the text.
    combo->SetValue(49);
    EXPECT_EQ(pf::window_text(edit), "49");
    EXPECT_EQ(combo->GetValue(), Value(49));
}

TEST_F(ListClasses, ItemsOfBothSurviveASaveAndALoad) {
    auto w = make_main();
    const ValueList items{1, "a", true, Value{}, 2.5};
    auto list = std::make_shared<TListBox>();
    list->New({.aItems = items, .oWnd = w});
    auto combo = std::make_shared<TComboBox>();
    combo->New({.nRow = 5, .aItems = items, .oWnd = w});
    // Class names are listed in capitals.
    const auto names = KvClassNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "TCOMBOBOX"), names.end());
    for (TControl* c : {static_cast<TControl*>(list.get()), static_cast<TControl*>(combo.get())}) {
        SCOPED_TRACE(c->ClassName());
        const auto record = c->Save();
        ASSERT_TRUE(record);
        std::shared_ptr<TControl> again;
        if (c == list.get()) {
            auto l = std::make_shared<TListBox>();
            // The control that loads the record is a fresh one, at another row and without items,
            // so every item it ends up with comes from the record.
            l->New({.nRow = 9, .oWnd = w});
            again = l;
        } else {
            auto b = std::make_shared<TComboBox>();
            b->New({.nRow = 9, .oWnd = w});
            again = b;
        }
        // Bytes 3 and 4 hold a length, low byte first, and skipping 5 bytes plus that length
        // leaves the part that Load takes. For example, bytes 8 and 0 skip 13 bytes.
        const std::size_t name = static_cast<unsigned char>((*record)[3]) |
                                 (static_cast<unsigned char>((*record)[4]) << 8);
        ASSERT_TRUE(again->Load(record->substr(5 + name)));
        if (auto l = std::dynamic_pointer_cast<TListBox>(again)) {
            EXPECT_EQ(l->aValues(), items);
            // The third item, true, is shown again as ".T." after the load, and the empty Value
            // survives among the values.
            EXPECT_EQ(pf::list_box_text(l->hWnd, 2), ".T.");
        } else {
            auto b = std::dynamic_pointer_cast<TComboBox>(again);
            EXPECT_EQ(b->aValues(), items);
            EXPECT_EQ(pf::send_message(b->hWnd, pf::combo_box_msg::get_count, 0, 0), 5);
        }
        // The text form writes every item.
        const std::string text = KvSaveObjectText(*c);
        // The text form numbers the items from 1, so 2.5, the last of five, is item 5.
        EXPECT_NE(text.find("::aItems[ 5 ] = 2.5"), std::string::npos) << text;
    }
}

} // namespace
