// List costs: filling a list row by row (sorted and not) and scrolling a page of it with the
// repaint, at two lengths; the ratios say whether the cost grows with the length.
#include "bench_util.h"

#include "platform/list_box.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"

#include <string>
#include <vector>

namespace pf = korvel::platform;

namespace {

pf::Handle make_list(std::uint32_t extra) {
    korvel_bench::start_headless_once();
    pf::register_text_controls();
    pf::CreateWindowArgs a;
    a.class_name = "LISTBOX";
    a.style = pf::style::popup | pf::style::visible | pf::style::vscroll | extra;
    a.width = 240;
    a.height = 400;
    return pf::create_window(a);
}

// Texts in an order that is not sorted, so that a sorted list inserts all over it.
const std::vector<std::string>& texts(std::size_t n) {
    static std::vector<std::string> t;
    if (t.size() < n) {
        t.clear();
        for (std::size_t i = 0; i < n; ++i)
            t.push_back("row " + std::to_string((i * 7919) % n));
    }
    return t;
}

void fill(benchmark::State& state, std::uint32_t extra) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string>& rows = texts(100000);
    for (auto _ : state) {
        const pf::Handle h = make_list(extra);
        for (std::size_t i = 0; i < n; ++i)
            pf::send_message(h, pf::list_box_msg::add_string, 0,
                             reinterpret_cast<pf::LParam>(rows[i].c_str()));
        pf::update_window(h);
        state.PauseTiming();
        pf::destroy_window(h);
        state.ResumeTiming();
    }
}

void fill_unsorted(benchmark::State& state) {
    fill(state, 0);
}
void fill_sorted(benchmark::State& state) {
    fill(state, pf::list_box_style::sort);
}

// A page down and its repaint; at the end the list goes back to the top.
void page_scroll(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const pf::Handle h = make_list(0);
    const std::vector<std::string>& rows = texts(100000);
    for (std::size_t i = 0; i < n; ++i)
        pf::send_message(h, pf::list_box_msg::add_string, 0,
                         reinterpret_cast<pf::LParam>(rows[i].c_str()));
    pf::update_window(h);
    const auto last = static_cast<pf::LResult>(n) - 40;
    for (auto _ : state) {
        const bool at_end = pf::send_message(h, pf::list_box_msg::get_top_index, 0, 0) >= last;
        pf::send_message(h, pf::msg::vscroll,
                         at_end ? pf::scroll_request::top : pf::scroll_request::page_down, 0);
        pf::update_window(h);
    }
    pf::destroy_window(h);
}

BENCHMARK(fill_unsorted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(fill_sorted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(page_scroll)->Arg(100)->Arg(100000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Linear filling: 100,000 rows cost ten times 10,000 (ratio 10).
    reporter.print_ratio("list_fill_100000_vs_10000", "fill_unsorted/100000",
                         "fill_unsorted/10000");
    reporter.print_ratio("list_sorted_fill_100000_vs_10000", "fill_sorted/100000",
                         "fill_sorted/10000");
    // A page scrolled costs the same whatever the length (ratio 1).
    reporter.print_ratio("list_page_scroll_100000_vs_100", "page_scroll/100000", "page_scroll/100");
    benchmark::Shutdown();
    return 0;
}
