// The text, lines, selection and history of an edit field (see edit_model.h).
#include "platform/controls/edit_model.h"

#include "platform/gfx/utf8.h"

#include <algorithm>
#include <cstring>

namespace korvel::platform::detail {

namespace {

// Code points from 0x80 up count as word characters whatever they are, so words in non-Latin
// scripts hold together.
bool is_word_char(char32_t c) {
    return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

// A UTF-8 continuation byte has the form 10xxxxxx; a position on one lies inside a character, not
// at its start.
bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

// ---- the buffer -----------------------------------------------------------------------------

std::string EditModel::text() const {
    std::string out;
    out.reserve(size());
    // The text is the bytes before the gap followed by those after it; the gap's own bytes are
    // never copied.
    out.append(buffer_, 0, gap_start_);
    out.append(buffer_, gap_end_, std::string::npos);
    return out;
}

// Positions at or after gap_start_ lie gap_size() bytes further into buffer_. Example: "abcdef"
// with a five-byte gap at 3 takes 11 bytes; substr(1, 5) takes "bc" from bytes 1..2 and "de" from
// bytes 8..9.
std::string EditModel::substr(std::size_t from, std::size_t to) const {
    // to is clamped to the text's end; an empty or reversed range gives an empty string.
    to = std::min(to, size());
    if (from >= to) return {};
    std::string out;
    out.reserve(to - from);
    if (from < gap_start_) out.append(buffer_, from, std::min(to, gap_start_) - from);
    if (to > gap_start_) {
        const std::size_t a = std::max(from, gap_start_);
        out.append(buffer_, a + gap_size(), to - a);
    }
    return out;
}

void EditModel::set_text(std::string_view text) {
    buffer_.assign(text);
    gap_start_ = gap_end_ = buffer_.size();
    starts_.assign(1, 0);
    // Each "\n" starts a line after it: "a\nb\n" gives starts {0, 2, 4}, three lines, the last one
    // empty.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const void* nl = std::memchr(text.data() + i, '\n', text.size() - i);
        if (!nl) break;
        i = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
        starts_.push_back(i + 1);
    }
    // Every start is exact now, so none waits for a pending shift.
    pending_from_ = starts_.size();
    pending_delta_ = 0;
    ++version_;
    caret_ = anchor_ = 0;
    truncated_ = false;
    clear_history();
    damage(0, starts_.size(), true, 0);
}

void EditModel::move_gap(std::size_t pos) {
    if (pos < gap_start_) {
        // Moving left, the n bytes just before the gap go to its end: a gap [5, 9) moved to 3
        // copies bytes 3..4 to 7..8 and becomes [3, 7).
        const std::size_t n = gap_start_ - pos;
        std::memmove(&buffer_[gap_end_ - n], &buffer_[pos], n);
        gap_start_ -= n;
        gap_end_ -= n;
    } else if (pos > gap_start_) {
        const std::size_t n = pos - gap_start_;
        std::memmove(&buffer_[gap_start_], &buffer_[gap_end_], n);
        gap_start_ += n;
        gap_end_ += n;
    }
}

// ---- lines ----------------------------------------------------------------------------------

void EditModel::settle_starts(std::size_t upto) const {
    // Entries below upto get pending_delta_ now; pending_from_ only grows, so no entry takes the
    // shift twice.
    upto = std::min(upto, starts_.size());
    for (std::size_t i = pending_from_; i < upto; ++i)
        starts_[i] =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(starts_[i]) + pending_delta_);
    pending_from_ = std::max(pending_from_, upto);
}

std::size_t EditModel::line_start(std::size_t line) const {
    if (line >= starts_.size()) return size();
    // Entries from pending_from_ on are read with the pending shift added, without settling them.
    return line < pending_from_ ? starts_[line]
                                : static_cast<std::size_t>(
                                      static_cast<std::ptrdiff_t>(starts_[line]) + pending_delta_);
}

std::size_t EditModel::line_end(std::size_t line) const {
    if (line >= starts_.size()) return size();
    if (line + 1 == starts_.size()) return size();
    std::size_t end = line_start(line + 1) - 1; // the "\n"
    // A "\r" just before the "\n" is left out of the line's text, checked only when the line is
    // not empty.
    if (end > line_start(line) && byte_at(end - 1) == '\r') --end;
    return end;
}

std::size_t EditModel::line_of(std::size_t pos) const {
    std::size_t lo = 0, hi = starts_.size(); // the last line whose start is <= pos
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (line_start(mid) <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// ---- characters -----------------------------------------------------------------------------

std::size_t EditModel::snap(std::size_t pos) const {
    pos = std::min(pos, size());
    // At most three bytes back: a UTF-8 character is at most four bytes long.
    for (int i = 0; i < 3 && pos > 0 && pos < size() && is_continuation(byte_at(pos)); ++i)
        --pos;
    return pos;
}

std::size_t EditModel::next_char(std::size_t pos) const {
    if (pos >= size()) return size();
    const std::size_t end = std::min(size(), pos + 4);
    std::string bytes = substr(pos, end);
    const std::size_t step = gfx::next_char_start(bytes, 0);
    // The step is at least one byte, so a malformed byte still moves the position on.
    pos += std::max<std::size_t>(step, 1);
    // A "\r\n" is one step.
    if (pos < size() && byte_at(pos - 1) == '\r' && byte_at(pos) == '\n') ++pos;
    return pos;
}

std::size_t EditModel::prev_char(std::size_t pos) const {
    if (pos == 0) return 0;
    pos = std::min(pos, size());
    if (pos >= 2 && byte_at(pos - 1) == '\n' && byte_at(pos - 2) == '\r') return pos - 2;
    // Otherwise one byte back, then to the start of the character it lies in.
    return snap(pos - 1);
}

char32_t EditModel::char_at(std::size_t pos) const {
    if (pos >= size()) return 0;
    const std::string bytes = substr(pos, std::min(size(), pos + 4));
    return gfx::decode_utf8(bytes, 0).code;
}

std::size_t EditModel::word_left(std::size_t pos) const {
    pos = snap(pos);
    const std::size_t line = line_of(pos), ls = line_start(line);
    if (pos == ls) return line > 0 ? line_end(line - 1) : 0;
    // Non-word characters before pos are skipped, then the word before them: in "foo  bar" from 8
    // the answer is 5.
    while (pos > ls && !is_word_char(char_at(prev_char(pos))))
        pos = prev_char(pos);
    while (pos > ls && is_word_char(char_at(prev_char(pos))))
        pos = prev_char(pos);
    return pos;
}

std::size_t EditModel::word_right(std::size_t pos) const {
    pos = snap(pos);
    const std::size_t line = line_of(pos), le = line_end(line);
    if (pos >= le) return line + 1 < line_count() ? line_start(line + 1) : size();
    // The rest of the word under pos is skipped, then the run up to the next word: in "foo  bar"
    // from 0 the answer is 5.
    while (pos < le && is_word_char(char_at(pos)))
        pos = next_char(pos);
    while (pos < le && !is_word_char(char_at(pos)))
        pos = next_char(pos);
    return pos;
}

std::pair<std::size_t, std::size_t> EditModel::word_at(std::size_t pos) const {
    pos = snap(pos);
    const std::size_t line = line_of(pos);
    const std::size_t ls = line_start(line), le = line_end(line);
    if (ls == le) return {pos, pos};
    // Past a line's text the last character is taken, so a double click there picks the line's
    // last word.
    if (pos >= le) pos = prev_char(le);
    auto kind = [this](std::size_t p) {
        const char32_t c = char_at(p);
        // Three kinds: word characters, spaces and tabs, and anything else; the range covers the
        // run of one kind around pos within its line.
        return is_word_char(c) ? 0 : (c == ' ' || c == '\t') ? 1 : 2;
    };
    const int k = kind(pos);
    std::size_t a = pos, b = pos;
    while (a > ls && kind(prev_char(a)) == k)
        a = prev_char(a);
    while (b < le && kind(b) == k)
        b = next_char(b);
    return {a, b};
}

// ---- caret and selection --------------------------------------------------------------------

void EditModel::move_caret(std::size_t pos, bool extend) {
    caret_ = snap(pos);
    if (!extend) anchor_ = caret_;
    // Any caret move ends a typed run, so the next character begins a new undo step.
    run_open_ = false;
}

void EditModel::select(std::size_t anchor, std::size_t caret) {
    anchor_ = snap(anchor);
    caret_ = snap(caret);
    run_open_ = false;
}

// ---- editing --------------------------------------------------------------------------------

void EditModel::damage(std::size_t first, std::size_t last, bool moved, std::size_t from) {
    // An empty record (first > last) takes the edit as it is; otherwise the ranges join and
    // lines_moved stays set once set.
    if (damage_.first > damage_.last) {
        damage_ = {first, last, moved, from};
        return;
    }
    damage_.from = std::min(damage_.from, from);
    damage_.first = std::min(damage_.first, first);
    damage_.last = std::max(damage_.last, last);
    damage_.lines_moved = damage_.lines_moved || moved;
}

EditModel::Damage EditModel::take_damage() {
    Damage d = damage_;
    damage_ = Damage{};
    return d;
}

void EditModel::raw_replace(std::size_t from, std::size_t to, std::string_view text) {
    // The lines are found before any change, while from and to are still positions in the old
    // text.
    const std::size_t first = line_of(from), last = line_of(to);
    // Line starts up to the last touched line become exact.
    settle_starts(last + 1);
    // The starts of the lines after first up to last vanish with the removed bytes; being exact
    // after settling, they lower pending_from_ by their count.
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                  starts_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    pending_from_ -= last - first;
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') added.push_back(from + i + 1);
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(first + 1), added.begin(),
                   added.end());
    pending_from_ += added.size();
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(to - from);
    const std::size_t after = first + 1 + added.size();
    // The starts from `after` on move by delta. Those at pending_from_ and beyond take it
    // lazily; the exact ones between are shifted now, or, when that is the longer way, the lazy
    // ones are settled and the pending shift starts at `after` (typing in one place costs O(1)).
    if (pending_delta_ == 0 || pending_from_ - after > starts_.size() - pending_from_) {
        if (pending_delta_ != 0) settle_starts(starts_.size());
        pending_from_ = after;
        pending_delta_ = delta;
    } else {
        for (std::size_t i = after; i < pending_from_; ++i)
            starts_[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(starts_[i]) + delta);
        pending_delta_ += delta;
    }
    ++version_;

    // The bytes: the gap moves to the edit and takes the removed bytes.
    move_gap(from);
    // The removed bytes are swallowed into the gap without being copied.
    gap_end_ += to - from;
    if (gap_size() < text.size()) {
        // The gap grows by the larger of the inserted size and half the text plus 64: with 1,000
        // bytes and no gap, inserting 10 grows it by 564.
        const std::size_t grow = std::max<std::size_t>(text.size(), size() / 2 + 64);
        std::string bigger;
        bigger.reserve(buffer_.size() + grow);
        bigger.append(buffer_, 0, gap_start_);
        bigger.append(gap_size() + grow, '\0');
        bigger.append(buffer_, gap_end_, std::string::npos);
        gap_end_ += grow;
        buffer_ = std::move(bigger);
    }
    std::memcpy(&buffer_[gap_start_], text.data(), text.size());
    gap_start_ += text.size();
    // The damaged lines are the edited one and those the new text added; lines moved when the line
    // count changed.
    damage(first, first + added.size(), added.size() != last - first, from);
}

bool EditModel::replace_selection(std::string_view text, bool typed, Typing typing) {
    std::size_t from = sel_start(), to = sel_end();
    // Overwrite, only for a typed character without a selection, also replaces the next character,
    // but not the line break at a line's end.
    if (typed && typing == Typing::Overwrite && from == to && from < size() &&
        from != line_end(line_of(from)))
        to = next_char(from);
    std::string insert(text);
    truncated_ = false;
    if (limit_ != 0) {
        const std::size_t kept = size() - (to - from);
        // room is what the limit leaves for the insertion beside the text that stays, 0 when that
        // text already reaches the limit.
        const std::size_t room = kept >= limit_ ? 0 : limit_ - kept;
        if (insert.size() > room) {
            std::size_t cut = room;
            // The cut backs off continuation bytes so no character is split: with room 2, "aé"
            // keeps "a", since byte 2 continues "é".
            while (cut > 0 && is_continuation(static_cast<unsigned char>(insert[cut])))
                --cut;
            insert.resize(cut);
            truncated_ = true;
            if (insert.empty()) return false;
        }
    }
    // An empty selection replaced by nothing records no step.
    if (from == to && insert.empty()) return false;
    Step s;
    s.pos = from;
    s.removed = substr(from, to);
    s.inserted = insert;
    s.caret_before = caret_;
    s.anchor_before = anchor_;
    raw_replace(from, to, insert);
    caret_ = anchor_ = from + insert.size();
    s.caret_after = s.anchor_after = caret_;
    redo_.clear();
    // A typed character joins the last step when the run is open, at most four bytes are removed
    // and it lands right after that step's insertion; typing "ab" thus undoes as one step.
    if (typed && run_open_ && !undo_.empty() && s.removed.size() <= 4 &&
        undo_.back().pos + undo_.back().inserted.size() == from) {
        Step& last = undo_.back();
        last.inserted += s.inserted;
        last.removed += s.removed;
        last.caret_after = last.anchor_after = caret_;
    } else {
        undo_.push_back(std::move(s));
    }
    // Only a typed edit leaves the run open; any other edit closes it.
    run_open_ = typed;
    return true;
}

bool EditModel::delete_back() {
    if (!has_selection()) {
        if (caret_ == 0) return false;
        // The character before the caret becomes the selection, so deletion shares
        // replace_selection's history and damage; "\r\n" goes as one.
        anchor_ = prev_char(caret_);
    }
    return replace_selection({});
}

bool EditModel::delete_forward() {
    if (!has_selection()) {
        if (caret_ >= size()) return false;
        anchor_ = next_char(caret_);
    }
    return replace_selection({});
}

// ---- history --------------------------------------------------------------------------------

void EditModel::apply(const Step& s, bool forward) {
    if (forward) {
        // Forward replaces the removed bytes at pos with the inserted ones; backward swaps their
        // roles.
        raw_replace(s.pos, s.pos + s.removed.size(), s.inserted);
        caret_ = s.caret_after;
        anchor_ = s.anchor_after;
    } else {
        raw_replace(s.pos, s.pos + s.inserted.size(), s.removed);
        caret_ = s.caret_before;
        anchor_ = s.anchor_before;
    }
    run_open_ = false;
}

bool EditModel::undo() {
    if (undo_.empty()) return false;
    // The step moves to the other stack, so undo and redo walk the same steps back and forth.
    Step s = std::move(undo_.back());
    undo_.pop_back();
    apply(s, false);
    redo_.push_back(std::move(s));
    return true;
}

bool EditModel::redo() {
    if (redo_.empty()) return false;
    Step s = std::move(redo_.back());
    redo_.pop_back();
    apply(s, true);
    undo_.push_back(std::move(s));
    return true;
}

void EditModel::clear_history() {
    undo_.clear();
    redo_.clear();
    run_open_ = false;
}

} // namespace korvel::platform::detail
