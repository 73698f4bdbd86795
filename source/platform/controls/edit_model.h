// The text of an edit field without any window: the bytes in a gap buffer, the starts of its
// lines, the caret and the anchor of the selection, and the undo history. Everything here is
// plain data, so the editing rules are tested without a window system.
//
// Positions are byte offsets into the UTF-8 text and always lie on the start of a character:
// every position handed in is moved back to the start of the character it falls in. Lines end
// at "\n"; a "\r" before it belongs to the line's end, not to its text.
//
// Edits near each other are cheap whatever the size of the text: the gap of the buffer sits
// where the last edit was, and the line starts after it are shifted lazily (one pending shift
// for all the lines after the edited one), so typing in a text of 100,000 lines touches only the
// edited line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::detail {

class EditModel {
public:
    // ---- the text ----
    std::size_t size() const { return buffer_.size() - gap_size(); }
    std::string text() const;
    std::string substr(std::size_t from, std::size_t to) const;
    unsigned char byte_at(std::size_t pos) const {
        return static_cast<unsigned char>(pos < gap_start_ ? buffer_[pos]
                                                           : buffer_[pos + gap_size()]);
    }
    // Replaces everything; the caret goes to the start, the history is forgotten.
    void set_text(std::string_view text);

    // ---- lines ----
    std::size_t line_count() const { return starts_.size(); }
    std::size_t line_start(std::size_t line) const;
    // The end of the line's text (before its "\r\n" or "\n").
    std::size_t line_end(std::size_t line) const;
    std::size_t line_of(std::size_t pos) const;
    std::string line_text(std::size_t line) const {
        return substr(line_start(line), line_end(line));
    }

    // ---- characters ----
    std::size_t snap(std::size_t pos) const; // clamped and moved to its character's start
    std::size_t next_char(std::size_t pos) const;
    std::size_t prev_char(std::size_t pos) const;
    char32_t char_at(std::size_t pos) const;
    // The start of the word before / after pos (Ctrl+Left / Ctrl+Right), and the word around it
    // (double click): letters, digits, "_" and every non-ASCII character make words.
    std::size_t word_left(std::size_t pos) const;
    std::size_t word_right(std::size_t pos) const;
    std::pair<std::size_t, std::size_t> word_at(std::size_t pos) const;

    // ---- caret and selection ----
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    std::size_t sel_start() const { return std::min(caret_, anchor_); }
    std::size_t sel_end() const { return std::max(caret_, anchor_); }
    bool has_selection() const { return caret_ != anchor_; }
    // Moves the caret; with `extend` the anchor stays (the selection grows or shrinks).
    void move_caret(std::size_t pos, bool extend);
    void select(std::size_t anchor, std::size_t caret);

    // ---- editing ----
    // The limit on the text's length in bytes (0: none). A replacement that would pass it is cut
    // at a character's start so that it fits; what was cut away is reported by the answer.
    void set_limit(std::size_t bytes) { limit_ = bytes; }
    std::size_t limit() const { return limit_; }
    enum class Typing { Insert, Overwrite };
    // Replaces the selection with `text` (a typed character: `typed` groups a run of them into
    // one undo step; overwrite replaces the character after the caret too, not a line end).
    // Answers false when nothing could be inserted for the limit (nothing changed then).
    bool replace_selection(std::string_view text, bool typed = false,
                           Typing typing = Typing::Insert);
    // Deletes the selection or, without one, the character before (Backspace) or after (Del).
    bool delete_back();
    bool delete_forward();
    bool truncated() const { return truncated_; } // the last replacement was cut by the limit

    // ---- history ----
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    bool undo();
    bool redo();
    void clear_history();
    // Ends the current typed run: the next typed character begins a new undo step.
    void break_run() { run_open_ = false; }

    // The lines [first, last] an edit touched since the last call (first > last: none), and
    // whether the line count changed (every line after `first` moved then).
    struct Damage {
        std::size_t first = 1;
        std::size_t last = 0;
        bool lines_moved = false;
        std::size_t from = static_cast<std::size_t>(-1); // the first byte that changed
    };
    Damage take_damage();
    // Changes with every change of the text (for caches of what was laid out).
    std::uint64_t version() const { return version_; }

private:
    struct Step {
        std::size_t pos = 0;
        std::string removed;
        std::string inserted;
        std::size_t caret_before = 0, anchor_before = 0;
        std::size_t caret_after = 0, anchor_after = 0;
    };

    std::size_t gap_size() const { return gap_end_ - gap_start_; }
    void move_gap(std::size_t pos);
    void raw_replace(std::size_t from, std::size_t to, std::string_view text);
    void settle_starts(std::size_t upto) const;
    void damage(std::size_t first, std::size_t last, bool moved, std::size_t from);
    void apply(const Step& s, bool forward);

    std::string buffer_; // text before the gap, the gap, text after it
    std::size_t gap_start_ = 0, gap_end_ = 0;
    // Line starts; those at index >= pending_from_ are still missing pending_delta_.
    mutable std::vector<std::size_t> starts_{0};
    mutable std::size_t pending_from_ = 1;
    mutable std::ptrdiff_t pending_delta_ = 0;

    std::size_t caret_ = 0, anchor_ = 0;
    std::size_t limit_ = 0;
    bool truncated_ = false;

    std::vector<Step> undo_, redo_;
    bool run_open_ = false;
    Damage damage_;
    std::uint64_t version_ = 0;
};

} // namespace korvel::platform::detail
