// The edit field with large texts: opening 100,000 lines against 1,000, a keystroke and a page
// scroll at 100,000 lines against 1,000 (each with its repaint), and a key typed in a one-line
// field of a full window against repainting that field alone and against repainting the window.
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace pf = korvel::platform;

namespace {

std::string lines_text(int lines) {
    std::string t;
    for (int i = 0; i < lines; ++i)
        t += "This is line number " + std::to_string(i) + " of the text\r\n";
    return t;
}

// Creates, once, the 800 x 600 visible parent of every edit field and registers the text controls.
// make_edit reaches this through a.parent before calling create_window, so "EDIT" is registered
// before the first field is created.
pf::Handle top_window() {
    static pf::Handle top = 0;
    if (!top) {
        korvel_bench::start_headless_once();
        pf::CreateWindowArgs a;
        a.class_name = "Static";
        a.style = pf::style::popup | pf::style::visible | pf::style::clip_children;
        a.width = 800;
        a.height = 600;
        top = pf::create_window(a);
        pf::register_text_controls();
    }
    return top;
}

// The rectangle is given as edges and passed on as position and size. For example, {10, 10, 410,
// 310} makes a 400 x 300 field at (10, 10).
pf::Handle make_edit(std::uint32_t style, pf::Rect r, std::string_view text = {}) {
    pf::CreateWindowArgs a;
    a.class_name = "EDIT";
    a.style = pf::style::child | pf::style::visible | style;
    a.x = r.left;
    a.y = r.top;
    a.width = r.width();
    a.height = r.height();
    a.parent = top_window();
    a.title = text;
    return pf::create_window(a);
}

// A multi-line area that scrolls sideways as the text grows and has a vertical scroll bar.
constexpr std::uint32_t text_area =
    pf::edit_style::multi_line | pf::edit_style::auto_hscroll | pf::style::vscroll;

void BM_Open(benchmark::State& state) {
    const std::string text = lines_text(static_cast<int>(state.range(0)));
    top_window();
    for (auto _ : state) {
        // A new area each iteration, so the time covers creating the control, loading the whole
        // text, painting it and destroying it. The text itself is built before timing starts.
        const pf::Handle h = make_edit(text_area, {10, 10, 410, 310});
        pf::set_window_text(h, text);
        pf::update_window(h);
        pf::destroy_window(h);
    }
}
// Both arguments use the same unit, so the microsecond setting leaves the ratio unchanged.
BENCHMARK(BM_Open)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A text area of `lines` lines, focused, with the caret in its middle line.
pf::Handle area_of(int lines) {
    // One area per line count, kept for the whole program. BM_Keystroke and BM_PageScroll
    // therefore work on the same control and its caret.
    static std::map<int, pf::Handle> areas;
    pf::Handle& h = areas[lines];
    if (!h) {
        h = make_edit(text_area, {10, 10, 410, 310}, lines_text(lines));
        const auto mid = pf::send_message(h, pf::edit_msg::line_index, lines / 2, 0);
        pf::send_message(h, pf::edit_msg::set_sel, mid + 5, mid + 5);
        pf::update_window(h);
    }
    // Focus is set again on every call, because the other fields and areas take it when they are
    // made or used.
    pf::set_focus(h);
    return h;
}

void BM_Keystroke(benchmark::State& state) {
    const pf::Handle h = area_of(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        // A character typed and taken back, each repainted.
        pf::send_message(h, pf::msg::char_, (n++ & 1) ? 0x08 : 'x', 0);
        pf::update_window(h);
    }
    // Drops the undo record that the typed and erased characters built up.
    pf::send_message(h, pf::edit_msg::empty_undo_buffer, 0, 0);
}
BENCHMARK(BM_Keystroke)->Arg(1000)->Arg(100000);

void BM_PageScroll(benchmark::State& state) {
    const pf::Handle h = area_of(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        // Alternates page down (first, since n starts at 0) and page up, so the view moves back
        // and forth around the middle line.
        pf::send_message(h, pf::msg::key_down, (n++ & 1) ? pf::vk::prior : pf::vk::next, 0);
        pf::update_window(h);
    }
}
BENCHMARK(BM_PageScroll)->Arg(1000)->Arg(100000);

// A one-line field among the window's children.
pf::Handle field() {
    static pf::Handle h = 0;
    if (!h) {
        // Twelve fields fill the right-hand column, 40 pixels apart. The last one spans y 450 to
        // 474.
        for (int i = 0; i < 12; ++i)
            make_edit(0, {420, 10 + 40 * i, 780, 34 + 40 * i}, "Another field with its text");
        h = make_edit(0, {10, 400, 400, 424}, "A name typed into a field");
        pf::set_focus(h);
        pf::send_message(h, pf::edit_msg::set_sel, 10, 10);
        // The whole window is painted and presented once before timing, so the timed repaints
        // start from a settled screen.
        pf::update_window(top_window());
        pf::flush_display();
    }
    pf::set_focus(h);
    return h;
}

void BM_FieldKey(benchmark::State& state) {
    const pf::Handle h = field();
    int n = 0;
    for (auto _ : state) {
        pf::send_message(h, pf::msg::char_, (n++ & 1) ? 0x08 : 'x', 0);
        // Updating through the top window includes any repaint the keystroke causes anywhere, not
        // only in the field.
        pf::update_window(top_window());
        pf::flush_display();
    }
    pf::send_message(h, pf::edit_msg::empty_undo_buffer, 0, 0);
}
BENCHMARK(BM_FieldKey);

void BM_FieldRepaint(benchmark::State& state) {
    const pf::Handle h = field();
    for (auto _ : state) {
        pf::invalidate_rect(h, nullptr, true);
        pf::update_window(top_window());
        pf::flush_display();
    }
}
BENCHMARK(BM_FieldRepaint);

void BM_WindowRepaint(benchmark::State& state) {
    field();
    for (auto _ : state) {
        pf::invalidate_rect(top_window(), nullptr, true);
        // Invalidates the parent and all thirteen fields, so every one of them repaints and the
        // cost of the full window is measured.
        for (pf::Handle c : pf::child_windows(top_window()))
            pf::invalidate_rect(c, nullptr, true);
        pf::update_window(top_window());
        pf::flush_display();
    }
}
BENCHMARK(BM_WindowRepaint);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter recorder(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    // The reporter keeps its times in its own map, so the ratios can still be printed after
    // Shutdown.
    benchmark::Shutdown();
    // A run's name is the function's name, a slash and the argument, such as "BM_Open/100000".
    recorder.print_ratio("open_100000_vs_1000_lines", "BM_Open/100000", "BM_Open/1000");
    recorder.print_ratio("keystroke_100000_vs_1000_lines", "BM_Keystroke/100000",
                         "BM_Keystroke/1000");
    recorder.print_ratio("page_scroll_100000_vs_1000_lines", "BM_PageScroll/100000",
                         "BM_PageScroll/1000");
    recorder.print_ratio("field_key_vs_field_repaint", "BM_FieldKey", "BM_FieldRepaint");
    recorder.print_ratio("field_key_vs_window_repaint", "BM_FieldKey", "BM_WindowRepaint");
    return 0;
}
