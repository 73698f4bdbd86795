// Random sequences of hide/show/select/enable/resize/layout changes, driven the way the folder
// drives the pure functions, keep the folder's invariants.

#include "winapi/folder_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace korvel;

namespace {

// Tab thickness, used both as the box's third field and in the hit test and bounds check.
constexpr int kH = 25;

// Model of a folder: the calculation input, the per-tab states, the hot-key prompts and the last
// computed geometry, updated through the same calls the folder makes.
struct Folder {
    TabLayoutInput input;
    TabStates states;
    std::vector<std::string> prompts;
    TabGeometry geometry;
    bool stranded = false; // selection left on a hidden tab: nothing else could take it
    // Set when the selected tab is disabled, which the rules allow; check() then accepts a
    // disabled selection until another tab is selected or this one is enabled again.
    bool disabled_while_selected = false;

    int count() const { return static_cast<int>(input.tabs.size()); }

    // states.aVisible is the one record of visibility. It must be copied into the 0-based input
    // tabs before each CALPOSITION, or hidden tabs would be laid out.
    void sync_visibility() {
        for (int i = 0; i < count(); ++i)
            input.tabs[i].visible = states.aVisible[i];
    }

    // CalPos followed by ChangeOrder; returns an error text, empty when fine.
    std::string recompute() {
        sync_visibility();
        geometry = CALPOSITION(input);
        // CALPOSITION returns rows in identity order, so change_order must follow to bring the
        // selected row next to the pages.
        return reorder();
    }

    std::string reorder() {
        // An empty result from change_order is reported as an error text rather than ignored.
        if (!change_order(geometry, states.nOption, input.box)) return "no page rectangle";
        return "";
    }

    // Selection only reorders the existing rows: no size changed, so positions are not recomputed.
    // It reports an error for a hidden or disabled target, so a step that selects without its
    // guard is caught.
    std::string select(int n) {
        if (!states.visible(n) || !states.enabled(n))
            return "selected a tab that is hidden or disabled";
        states.nOption = n;
        stranded = false;
        disabled_while_selected = false;
        return reorder();
    }

    // Tells whether leaving the selection on a hidden tab was forced: it was not if any visible,
    // enabled tab other than n could have taken it.
    bool any_other_visible_enabled(int n) const {
        for (int j = 1; j <= count(); ++j)
            if (j != n && states.visible(j) && states.enabled(j)) return true;
        return false;
    }

    // Checks run in order and return the first failure text, so later checks can rely on earlier
    // ones. For example, aLines is indexed through aOrder only after aOrder has proved a
    // permutation.
    std::string check() const {
        const int n = count();
        const TabGeometry& g = geometry;
        if (!states.in_range(states.nOption)) return "selection out of range";
        if (!states.visible(states.nOption) && !stranded) return "hidden tab selected";
        if (!states.enabled(states.nOption) && !disabled_while_selected)
            return "disabled tab selected";

        // Rows partition the tabs in order; aOrder is a permutation of the rows.
        int next = 1;
        // next walks the tab numbers 1, 2, ..., so each row must continue exactly where the
        // previous one stopped.
        for (const auto& line : g.aLines) {
            if (line.empty()) return "empty row";
            for (int t : line)
                if (t != next++) return "rows do not partition the tabs";
        }
        // With at least one tab, an empty aLines leaves next at 1 and fails here, so the aLines
        // lookup below always finds a row.
        if (next != n + 1 || g.aPos.size() != static_cast<std::size_t>(n) ||
            g.aSizes.size() != static_cast<std::size_t>(n))
            return "rows do not cover the tabs";
        const int rows = static_cast<int>(g.aLines.size());
        // seen is indexed by row number 1..rows; seen[r]++ reads 0 the first time a row appears
        // and nonzero on a repeat.
        std::vector<int> seen(rows + 1, 0);
        for (int r : g.aOrder)
            if (r < 1 || r > rows || seen[r]++) return "aOrder is not a permutation";
        if (static_cast<int>(g.aOrder.size()) != rows || g.lMultiLine != (rows > 1))
            return "aOrder or lMultiLine disagree with the rows";
        // aOrder[0] is the row nearest the pages. Rows hold consecutive numbers, so the selection
        // lies in that row exactly when it falls between the row's first and last tab.
        const auto& inner = g.aLines[g.aOrder[0] - 1];
        if (inner.front() > states.nOption || states.nOption > inner.back())
            return "the selected row is not next to the pages";

        const bool horizontal = is_horizontal(input.nLayOut);
        const int length = horizontal ? input.box.nWidth : input.box.nHeight;
        const int thickness = horizontal ? input.box.nHeight : input.box.nWidth;
        for (int t = 0; t < n; ++t) {
            const int along = horizontal ? g.aPos[t].x : g.aPos[t].y;
            const int across = horizontal ? g.aPos[t].y : g.aPos[t].x;
            // Hidden tabs are exempt from the bounds test; only their zero size is required.
            if (!states.aVisible[t]) {
                if (g.aSizes[t] != 0) return "a hidden tab has a size";
                continue;
            }
            // A visible tab must fit in the box along the strip, and across it with thickness kH.
            if (along < 0 || along + g.aSizes[t] > length || across < 0 || across + kH > thickness)
                return "tab " + std::to_string(t + 1) + " lies outside the folder";
        }
        return "";
    }
};

} // namespace

TEST(FolderProperties, RandomSequencesKeepTheInvariants) {
    // The fixed seed makes every failing sequence reproducible from its number.
    std::mt19937 rng(20240611);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    // 3000 independent folders of 1 to 8 tabs, each put through 30 random steps.
    for (int sequence = 0; sequence < 3000; ++sequence) {
        Folder f;
        const int n = pick(1, 8);
        f.input.box = {pick(230, 900), pick(230, 900), kH};
        // Start layouts use codes 1 to 4; later layout changes also pick 0 and 5.
        f.input.nLayOut = layout_from_code(pick(1, 4));
        for (int i = 0; i < n; ++i) {
            // About one tab in ten gets an extent of 300 to 700, enough to overrun smaller boxes
            // and exercise cut tabs.
            const int extent = pick(0, 9) == 0 ? pick(300, 700) : pick(10, 120);
            // Two thirds of tabs get a 16 by 16 bitmap, one third none.
            const int bmp = pick(0, 2) == 0 ? 0 : 16;
            f.input.tabs.push_back({extent, bmp, bmp, true});
            // The letter somewhere in "tab", "&" before its first occurrence. (Built from pieces:
            // GCC 12 at -O3 takes a string insert of "&" for an overlapping copy, -Wrestrict.)
            const char letter = static_cast<char>('a' + i);
            std::string prompt = "tab";
            prompt.insert(static_cast<std::size_t>(pick(0, 3)), 1, letter);
            // Example: 'c' inserted at 1 turns "tcab" into "t&cab"; 'a' inserted at 2 gives
            // "taab", whose first 'a' is at 1, so the result is "t&aab".
            const std::size_t hot = prompt.find(letter);
            prompt = prompt.substr(0, hot) + '&' + prompt.substr(hot);
            f.prompts.push_back(prompt);
        }
        // Start with every tab visible and enabled and tab 1 selected, and require a clean first
        // computation.
        f.states.aVisible.assign(n, true);
        f.states.aEnable.assign(n, true);
        f.states.nOption = 1;
        ASSERT_EQ(f.recompute(), "") << "sequence " << sequence << " start";
        ASSERT_EQ(f.check(), "") << "sequence " << sequence << " start";

        for (int step = 0; step < 30; ++step) {
            std::string error;
            // 0 and n + 1 are not tab numbers; the can_* guards must reject them, since each write
            // below indexes with t - 1.
            const int t = pick(0, n + 1); // out-of-range numbers included
            std::ostringstream what;
            // Nine kinds of step, chosen with equal chance.
            switch (pick(0, 8)) {
            case 0: // HideTab
                what << "hide " << t;
                // option_after_hide reads the states as they were before the tab is hidden, so it
                // runs before the flag is cleared.
                if (can_hide_tab(f.states, t)) {
                    const auto next = option_after_hide(f.states, t);
                    f.states.aVisible[t - 1] = false;
                    error = f.recompute();
                    // The successor is selected after the recompute, and its error text is
                    // appended to any from the recompute.
                    if (next)
                        error += f.select(*next);
                    else if (t == f.states.nOption) {
                        // Having no successor while hiding the selection is acceptable only when
                        // no other visible, enabled tab exists; either way the selection stays on
                        // the hidden tab.
                        if (f.any_other_visible_enabled(t))
                            error += "hid the selection although another tab could take it";
                        f.stranded = true;
                    }
                }
                break;
            case 1: // ShowTab
                what << "show " << t;
                if (can_show_tab(f.states, t)) {
                    f.states.aVisible[t - 1] = true;
                    error = f.recompute();
                }
                break;
            case 2: { // a left click somewhere
                // Clicks range up to 5 pixels past each side of the box so that misses are tried
                // too; tab_at_point takes the row before the column.
                const int row = pick(-5, f.input.box.nHeight + 5);
                const int col = pick(-5, f.input.box.nWidth + 5);
                what << "click " << row << "," << col;
                const int hit = tab_at_point(f.geometry, f.states.aVisible, kH, row, col);
                if (hit != 0 && can_select_tab(f.states, hit)) error = f.select(hit);
                break;
            }
            case 3: { // Alt + a letter on a page
                // Keys 'i' and 'j' match no prompt: the prompts mark only 'a' to 'h', and "tab"
                // holds neither.
                const char32_t c = static_cast<char32_t>(pick('a', 'j'));
                what << "hot key " << static_cast<char>(c);
                const int hit = hot_pos(f.states, f.prompts, c);
                if (hit != 0) {
                    // Any tab hot_pos offers must pass can_select_tab; offering a refused tab is
                    // itself a failure.
                    if (!can_select_tab(f.states, hit))
                        error = "hot key offered a tab SetOption refuses";
                    else
                        error = f.select(hit);
                }
                break;
            }
            case 4: // DisableTab
                what << "disable " << t;
                // Enable state is not part of the calculation input, so there is no recompute; |=
                // keeps the flag if it was already set.
                if (can_set_tab_enabled(f.states, t, TabEnable::Disabled)) {
                    f.states.aEnable[t - 1] = false;
                    f.disabled_while_selected |= t == f.states.nOption;
                }
                break;
            case 5: // EnableTab
                what << "enable " << t;
                if (can_set_tab_enabled(f.states, t, TabEnable::Enabled)) {
                    f.states.aEnable[t - 1] = true;
                    if (t == f.states.nOption) f.disabled_while_selected = false;
                }
                break;
            case 6: // ReSize
                // The new box stays in the 230 to 900 range of the start boxes.
                f.input.box.nWidth = pick(230, 900);
                f.input.box.nHeight = pick(230, 900);
                what << "resize " << f.input.box.nWidth << "x" << f.input.box.nHeight;
                error = f.recompute();
                break;
            case 7: // SetLayOut
                // Codes 0 and 5 lie outside 1 to 4 and test how layout_from_code maps them.
                f.input.nLayOut = layout_from_code(pick(0, 5));
                what << "layout " << static_cast<int>(f.input.nLayOut);
                error = f.recompute();
                break;
            default: // stretch on or off
                f.input.lStretch = !f.input.lStretch;
                what << "stretch";
                error = f.recompute();
                break;
            }
            // Invariants are checked only when the step reported no error, so the first error text
            // is the one shown.
            if (error.empty()) error = f.check();
            ASSERT_EQ(error, "") << "sequence " << sequence << " step " << step << ": "
                                 << what.str();
        }
    }
}
