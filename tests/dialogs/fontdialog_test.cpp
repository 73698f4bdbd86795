// The font and colour dialogs, driven from the keyboard.
#include "dialog_test_util.h"

#include "platform/gdi.h"
#include "platform/text_controls.h"

using namespace korvel::platform;
using namespace dlgtest;

namespace {

class FontDialog : public Session {};

LogFont initial_font() {
    LogFont lf;
    lf.face_name = "DejaVu Sans";
    lf.height = -16; // 12 points
    lf.weight = 400;
    lf.char_set = 0;
    return lf;
}

TEST_F(FontDialog, ChoosesFaceSizeStyleAndColour) {
    Script s;
    std::string title;
    s.then([&] {
         title = window_text(get_active_window());
         save_png(snapshot_screen(), "dialogs_font_dialog.png");
         // The faces list has the focus: the next face.
         tap(vk::down);
     })
        .then([] { chord(vk::menu, 'S'); }) // to the sizes
        .key(vk::down)                      // 14 points
        .then([] { chord(vk::menu, 'B'); }) // bold
        .then([] { chord(vk::menu, 'C'); }) // to the colours
        .key(vk::home)                      // black
        .key(vk::down)                      // maroon
        .then([] { save_png(snapshot_screen(), "dialogs_font_dialog_changed.png"); })
        .key(vk::return_);
    const std::optional<ChosenFont> r =
        choose_font(0, initial_font(), rgb(0, 0, 255), choose_font_flags::effects);
    EXPECT_EQ(title, "Font");
    EXPECT_EQ(s.left(), 0u);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->font.face_name, "DejaVu Sans Mono");
    EXPECT_EQ(r->font.height, -19);
    EXPECT_EQ(r->font.weight, 700);
    EXPECT_FALSE(r->font.italic);
    EXPECT_EQ(r->color, rgb(128, 0, 0));
}

TEST_F(FontDialog, CancelAnswersNothingAndLeavesNoObjects) {
    const std::size_t objects = live_gdi_objects();
    Script s;
    s.key(vk::escape);
    EXPECT_FALSE(choose_font(0, initial_font(), 0, 0));
    // Without effects the colour comes back as it was given.
    s.key(vk::return_);
    const std::optional<ChosenFont> r = choose_font(0, initial_font(), rgb(1, 2, 3), 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->color, rgb(1, 2, 3));
    EXPECT_EQ(r->font.face_name, "DejaVu Sans");
    EXPECT_EQ(r->font.height, -16);
    EXPECT_EQ(live_gdi_objects(), objects);
}

TEST_F(FontDialog, TheColourDialogAnswersTheChosenColourOrNothing) {
    Script s;
    std::string title;
    s.then([&] {
         title = window_text(get_active_window());
         tap(vk::down); // from navy to purple
     }).key(vk::return_);
    EXPECT_EQ(choose_color(0, rgb(0, 0, 128)), rgb(128, 0, 128));
    EXPECT_EQ(title, "Color");
    EXPECT_EQ(s.left(), 0u);
    // A colour that is none of the list is offered as it is: OK gives it back.
    s.key(vk::return_);
    EXPECT_EQ(choose_color(0, rgb(1, 2, 3)), rgb(1, 2, 3));
    s.key(vk::escape);
    EXPECT_FALSE(choose_color(0, rgb(1, 2, 3)));
    EXPECT_EQ(s.left(), 0u);
}

// The colour list is owner-drawn by the dialog: each row shows its colour as a swatch before the
// name. Letters choose the next row starting with them, from the selected one on.
TEST_F(FontDialog, ColourRowsShowTheirSwatchAndLettersChooseRows) {
    Script s;
    std::vector<ColorRef> swatches;
    s.then([&] {
         const Handle list = dialog_item(get_active_window(), 1139);
         ASSERT_NE(list, 0u);
         const korvel::platform::gfx::Surface screen = snapshot_screen();
         const Point origin = client_to_screen(list, {0, 0});
         const int rh = static_cast<int>(send_message(list, list_box_msg::get_item_height, 0, 0));
         ASSERT_GT(rh, 4);
         // The middle of the swatch of the first three rows (rows start 1 pixel down).
         for (int row = 0; row < 3; ++row) {
             const int y = origin.y + 1 + row * rh + rh / 2;
             swatches.push_back(gfx::color_from_pixel(screen.pixel(origin.x + 1 + 2 + 12, y)));
         }
         tap('G'); // from Navy on: Gray, not Green
     }).key(vk::return_);
    EXPECT_EQ(choose_color(0, rgb(0, 0, 128)), rgb(128, 128, 128));
    EXPECT_EQ(s.left(), 0u);
    EXPECT_EQ(swatches, (std::vector<ColorRef>{rgb(0, 0, 0), rgb(128, 0, 0), rgb(0, 128, 0)}));
}

} // namespace
