// Dialog templates: reading and writing the byte layout, and dialog units.
#include "platform/dialog.h"

#include "platform/gfx/utf8.h"

#include <algorithm>
#include <limits>

namespace korvel::platform {

namespace {

// Reads little-endian fields from a byte span; every read checks the length first and a failed
// read leaves the reader failed for good.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }

    // Low byte first, so the bytes 0x34 0x12 give 0x1234. Once the reader has failed, it returns 0
    // without reading.
    std::uint16_t u16() {
        if (!need(2)) return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    // The low half comes first. If that read fails, the second also returns 0, so the result is 0.
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        const std::uint32_t hi = u16();
        return lo | (hi << 16);
    }
    // The 16 bits are taken as signed, so 0xFFFF reads as -1 and 0x8000 reads as -32768.
    int i16() { return static_cast<std::int16_t>(u16()); }

    // A zero-terminated UTF-16 string, turned into UTF-8.
    std::string string() { return string_from(u16()); }

    // 0, 0xFFFF + number, or a string.
    TemplateName name() {
        TemplateName n;
        // A first unit of 0 gives the empty name and 0xFFFF gives a number. Any other unit is
        // already the first character of the string, so it is handed to string_from and not read
        // again.
        const std::uint16_t first = u16();
        if (!ok_ || first == 0) return n;
        if (first == 0xFFFF) {
            const std::uint16_t number = u16();
            if (ok_) n.number = number;
            return n;
        }
        n.text = string_from(first);
        return n;
    }

    // Fewer than count bytes left gives an empty vector and fails the reader. A count of 0
    // succeeds while the reader is still ok.
    std::vector<std::uint8_t> bytes(std::size_t count) {
        if (!need(count)) return {};
        std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                      bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
        pos_ += count;
        return out;
    }

    // Moves to the next multiple of 4; failing when that lies past the end.
    void align4() {
        // Rounds up: position 13 becomes 16 and 16 stays 16. With only 14 bytes in all, 16 lies
        // past the end and the reader fails.
        const std::size_t aligned = (pos_ + 3) & ~static_cast<std::size_t>(3);
        if (aligned > bytes_.size()) {
            ok_ = false;
            return;
        }
        pos_ = aligned;
    }

private:
    bool need(std::size_t count) {
        // pos_ only moves after this check or a bounded align4, so it never exceeds the size.
        // Subtracting from the size therefore cannot wrap, and a huge count cannot overflow pos_ +
        // count.
        if (!ok_ || count > bytes_.size() - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    std::string string_from(std::uint16_t first) {
        std::string out;
        std::uint16_t unit = first;
        while (ok_ && unit != 0) {
            char32_t c = unit;
            // A high half followed by a low half combines. 0xD800 then 0xDC00 give U+10000, and
            // 0xDBFF then 0xDFFF give U+10FFFF.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A surrogate pair makes one character; a lone half is no character at all.
                const std::size_t at = pos_;
                const std::uint16_t low = u16();
                if (!ok_) break;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    // Rewinding lets the unit after a lone high half be read again as its own
                    // unit, so a zero there still ends the string.
                    pos_ = at;
                    c = 0xFFFD;
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // A low half with no high half before it.
                c = 0xFFFD;
            }
            gfx::append_utf8(out, c);
            unit = u16();
        }
        // A string cut short by the end of the bytes yields nothing; callers see the failure
        // through ok().
        return ok_ ? out : std::string();
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Appends little-endian fields to a growing byte vector in the layout Reader reads. Nothing fails:
// out-of-range values are clamped or cut to the field width.
class Writer {
public:
    // Only the low 16 bits are kept, so 0x12345 is written as 0x2345.
    void u16(std::uint32_t v) {
        out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out_.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i16(int v) {
        // Values outside 16 bits are clamped, so 40000 is written as 32767 and -40000 as -32768.
        const int c = std::clamp(v, -32768, 32767);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(c)));
    }
    void string(std::string_view text) {
        for (std::size_t pos = 0; pos < text.size();) {
            const gfx::DecodedChar d = gfx::decode_utf8(text, pos);
            pos += d.length;
            if (d.code == 0) continue; // a zero would end the string
            // Characters above U+FFFF become two units. U+1F600 gives v = 0xF600, which is written
            // as 0xD83D then 0xDE00.
            if (d.code >= 0x10000) {
                const char32_t v = d.code - 0x10000;
                u16(0xD800 | static_cast<std::uint32_t>(v >> 10));
                u16(0xDC00 | static_cast<std::uint32_t>(v & 0x3FF));
            } else {
                u16(static_cast<std::uint32_t>(d.code));
            }
        }
        // The terminator that Reader::string stops at.
        u16(0);
    }
    void name(const TemplateName& n) {
        // A number wins over text. With neither, a single zero unit is written, which Reader::name
        // reads back as the empty name.
        if (n.number) {
            u16(0xFFFF);
            u16(*n.number);
        } else if (!n.text.empty()) {
            string(n.text);
        } else {
            u16(0);
        }
    }
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Pads with zero bytes up to the next multiple of 4; a size that is already aligned gets
    // nothing.
    void align4() {
        while (out_.size() % 4 != 0)
            out_.push_back(0);
    }
    // Moves the buffer out, so call it once, after the last field.
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

} // namespace

// Reads the header, then count items, each starting on a 4-byte boundary. Any short read gives
// std::nullopt, never a partial template. The font fields are present only when the style has
// set_font, the same rule build_dialog_template follows.
std::optional<DialogTemplate> parse_dialog_template(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    DialogTemplate t;
    t.style = r.u32();
    t.ex_style = r.u32();
    const std::uint16_t count = r.u16();
    t.x = r.i16();
    t.y = r.i16();
    t.cx = r.i16();
    t.cy = r.i16();
    t.menu = r.name();
    t.class_name = r.name();
    t.caption = r.string();
    if (t.style & dialog_style::set_font) {
        t.point_size = r.u16();
        t.face_name = r.string();
    }
    // After a failure, header reads return zeros, so this one check covers every header field.
    if (!r.ok()) return std::nullopt;
    // Each item takes at least 24 bytes: 18 fixed, two one-unit names and the data size. So 100
    // bytes claiming 65535 items reserve only 4 slots.
    t.items.reserve(std::min<std::size_t>(count, bytes.size() / 24));
    for (std::uint16_t i = 0; i < count; ++i) {
        r.align4();
        DialogItemTemplate item;
        item.style = r.u32();
        item.ex_style = r.u32();
        item.x = r.i16();
        item.y = r.i16();
        item.cx = r.i16();
        item.cy = r.i16();
        item.id = r.u16();
        item.class_name = r.name();
        item.text = r.name();
        const std::uint16_t data_size = r.u16();
        item.creation_data = r.bytes(data_size);
        if (!r.ok()) return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

// Writes the layout parse_dialog_template reads. Coordinates are clamped to 16 bits and creation
// data is cut to 65535 bytes.
std::vector<std::uint8_t> build_dialog_template(const DialogTemplate& t) {
    // The item count is a 16-bit field; more items than it holds give an empty result rather than
    // a wrong count.
    if (t.items.size() > 0xFFFF) return {};
    Writer w;
    w.u32(t.style);
    w.u32(t.ex_style);
    w.u16(static_cast<std::uint32_t>(t.items.size()));
    w.i16(t.x);
    w.i16(t.y);
    w.i16(t.cx);
    w.i16(t.cy);
    w.name(t.menu);
    w.name(t.class_name);
    w.string(t.caption);
    if (t.style & dialog_style::set_font) {
        w.u16(static_cast<std::uint32_t>(std::clamp(t.point_size, 0, 0xFFFF)));
        w.string(t.face_name);
    }
    for (const DialogItemTemplate& item : t.items) {
        w.align4();
        w.u32(item.style);
        w.u32(item.ex_style);
        w.i16(item.x);
        w.i16(item.y);
        w.i16(item.cx);
        w.i16(item.cy);
        w.u16(item.id);
        w.name(item.class_name);
        w.name(item.text);
        const std::size_t n = std::min<std::size_t>(item.creation_data.size(), 0xFFFF);
        w.u16(static_cast<std::uint32_t>(n));
        w.bytes(std::span<const std::uint8_t>(item.creation_data.data(), n));
    }
    // Pads the total length to a multiple of 4.
    w.align4();
    return w.take();
}

// Builds an item from a rectangle in dialog units: left and top become x and y, width and height
// become cx and cy. Child and visible are added to item_style, the id is cut to 16 bits, and the
// class is stored by name.
DialogItemTemplate dialog_item(std::string_view cls, std::string text, int item_id,
                               std::uint32_t item_style, Rect units) {
    DialogItemTemplate i;
    i.style = item_style | style::child | style::visible;
    i.x = units.left;
    i.y = units.top;
    i.cx = units.width();
    i.cy = units.height();
    i.id = static_cast<std::uint16_t>(item_id);
    i.class_name.text = std::string(cls);
    i.text.text = std::move(text);
    return i;
}

// An atom not listed gives an empty view.
std::string_view class_name_of_atom(std::uint16_t atom) {
    switch (atom) {
    case class_atom::button:
        return "Button";
    case class_atom::edit:
        return "Edit";
    case class_atom::static_:
        return "Static";
    case class_atom::list_box:
        return "ListBox";
    case class_atom::scroll_bar:
        return "ScrollBar";
    case class_atom::combo_box:
        return "ComboBox";
    default:
        return {};
    }
}

namespace {
constexpr int base_x = 8;
constexpr int base_y = 16;
} // namespace

// Packs the horizontal base into the low 16 bits and the vertical base into the high 16 bits: 8 |
// 16 << 16 is 0x00100008.
std::uint32_t dialog_base_units() {
    return static_cast<std::uint32_t>(base_x) | (static_cast<std::uint32_t>(base_y) << 16);
}

Rect dialog_units_to_pixels(const Rect& u) {
    // A horizontal unit is a quarter of base_x and a vertical unit an eighth of base_y, so here
    // each unit is 2 pixels: {7, 6, 40, 14} becomes {14, 12, 80, 28}. The 64-bit product keeps
    // large values from overflowing before the division, which truncates toward zero.
    auto px = [](int v, int base, int div) {
        return static_cast<int>(static_cast<std::int64_t>(v) * base / div);
    };
    return {px(u.left, base_x, 4), px(u.top, base_y, 8), px(u.right, base_x, 4),
            px(u.bottom, base_y, 8)};
}

} // namespace korvel::platform
