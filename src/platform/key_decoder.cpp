#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace zintu {

namespace {

constexpr char esc_byte = 0x1B;
// Longer than any key sequence: bytes beyond this are no key and get dropped.
constexpr size_t max_sequence = 32;

// A cursor or function key and its key words with Shift, Ctrl and Alt.
struct SpecialKey {
    uint16_t plain, shift, ctrl, alt;
};

constexpr SpecialKey up_key{0x4800, 0x4800, 0x8D00, 0x9800};
constexpr SpecialKey down_key{0x5000, 0x5000, 0x9100, 0xA000};
constexpr SpecialKey right_key{0x4D00, 0x4D00, 0x7400, 0x9D00};
constexpr SpecialKey left_key{0x4B00, 0x4B00, 0x7300, 0x9B00};
constexpr SpecialKey home_key{0x4700, 0x4700, 0x7700, 0x9700};
constexpr SpecialKey end_key{0x4F00, 0x4F00, 0x7500, 0x9F00};
constexpr SpecialKey pgup_key{0x4900, 0x4900, 0x8400, 0x9900};
constexpr SpecialKey pgdn_key{0x5100, 0x5100, 0x7600, 0xA100};
constexpr SpecialKey ins_key{0x5200, 0x5200, 0x9200, 0xA200};
constexpr SpecialKey del_key{0x5300, 0x5300, 0x9300, 0xA300};
constexpr SpecialKey no_key{0, 0, 0, 0};

// F1-F12.
constexpr SpecialKey function_key(int n) {
    if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
    if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
    uint16_t i = uint16_t(n - 1);
    return {uint16_t((0x3B + i) << 8), uint16_t((0x54 + i) << 8), uint16_t((0x5E + i) << 8),
            uint16_t((0x68 + i) << 8)};
}

enum class Modifier { none, shift, ctrl, alt };

// The modifier parameter of xterm's forms: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifier modifier_of(int parameter) {
    int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & 4) return Modifier::ctrl;
    if (bits & (2 | 8)) return Modifier::alt;
    if (bits & 1) return Modifier::shift;
    return Modifier::none;
}

uint16_t with_modifier(const SpecialKey& key, Modifier m) {
    switch (m) {
    case Modifier::shift: return key.shift;
    case Modifier::ctrl: return key.ctrl;
    case Modifier::alt: return key.alt;
    case Modifier::none: break;
    }
    return key.plain;
}

// The keys of "Esc [ n ~".
SpecialKey tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return home_key;
    case 2: return ins_key;
    case 3: return del_key;
    case 4:
    case 8: return end_key;
    case 5: return pgup_key;
    case 6: return pgdn_key;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return function_key(11);
    case 24: return function_key(12);
    default: return no_key;
    }
}

// rxvt's Shift+F3 to Shift+F10 as "Esc [ n ~".
uint16_t rxvt_shifted_function(int n) {
    switch (n) {
    case 25: case 26: return function_key(n - 22).shift;
    case 28: case 29: return function_key(n - 23).shift;
    case 31: case 32: case 33: case 34: return function_key(n - 24).shift;
    default: return 0;
    }
}

// Cursor keys by the final letter of "Esc [ A" and "Esc O A".
SpecialKey cursor_key(char final) {
    switch (final) {
    case 'A': return up_key;
    case 'B': return down_key;
    case 'C': return right_key;
    case 'D': return left_key;
    case 'H': return home_key;
    case 'F': return end_key;
    case 'P': return function_key(1);
    case 'Q': return function_key(2);
    case 'R': return function_key(3);
    case 'S': return function_key(4);
    default: return no_key;
    }
}

// The numbers of a parameter string such as "1;5"; empty fields count as 0.
std::vector<int> numbers_of(std::string_view params) {
    std::vector<int> numbers(1, 0);
    for (char c : params) {
        if (c == ';') numbers.push_back(0);
        else if (c >= '0' && c <= '9' && numbers.back() < 10000) numbers.back() = numbers.back() * 10 + (c - '0');
    }
    return numbers;
}

bool is_private(std::string_view params) { return !params.empty() && params[0] >= '<' && params[0] <= '?'; }

int parameter(const std::vector<int>& numbers, size_t i, int fallback) {
    return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
}

// Modifiers of the extended key forms: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Super or Meta,
// 32 Meta), with the lock states (64, 128) some terminals add.
struct Modifiers {
    bool shift, alt, ctrl;
};

Modifiers modifiers_of(int parameter) {
    int bits = parameter > 1 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & (2 | 32)) != 0, (bits & 4) != 0};
}

// Ctrl with a punctuation key, as the PC keyboard gives it; 0 where it gives nothing.
uint16_t ctrl_punctuation(uint8_t c) {
    switch (c) {
    case '[': case '{': return 0x1A1B;
    case ']': case '}': return 0x1B1D;
    case '\\': case '|': return 0x2B1C;
    case '2': case '@': return 0x0300;
    case '6': case '^': return 0x071E;
    case '-': case '_': return 0x0C1F;
    default: return 0;
    }
}

// The keys the progressive keyboard protocol numbers above the Unicode characters it
// reports: the keypad's.
uint16_t protocol_functional_key(int code, Modifier m) {
    constexpr int keypad_0 = 57399, keypad_equal = 57415, keypad_left = 57417, keypad_delete = 57426;
    if (code >= keypad_0 && code < keypad_0 + 10) return key_word_for_char(uint8_t('0' + code - keypad_0));
    if (code > keypad_0 + 9 && code <= keypad_equal + 1) {
        constexpr char signs[] = {'.', '/', '*', '-', '+', '\r', '=', ','};
        char sign = signs[code - keypad_0 - 10];
        return sign == '\r' ? key::enter : key_word_for_char(uint8_t(sign));
    }
    if (code >= keypad_left && code <= keypad_delete) {
        constexpr SpecialKey keys[] = {left_key, right_key, up_key,  down_key, pgup_key,
                                       pgdn_key, home_key,  end_key, ins_key,  del_key};
        return with_modifier(keys[code - keypad_left], m);
    }
    return 0;  // media and lone modifier keys: no key the PC has
}

// The key that types code with these modifiers, from "Esc [ 27 ; m ; code ~" (xterm's
// modified keys) or "Esc [ code ; m u" (the progressive keyboard protocol). These
// forms tell Ctrl+H, I, J, M and [ from Backspace, Tab, LF, Enter and Esc.
uint16_t modified_character_key(int code, int modifier_parameter) {
    Modifiers m = modifiers_of(modifier_parameter);
    if (code >= 0xE000 && code <= 0xF8FF) return protocol_functional_key(code, modifier_of(modifier_parameter));
    if (code <= 0 || code > 0x10FFFF) return 0;
    switch (code) {
    case 0x1B: return key::esc;
    case 0x0D: return m.ctrl ? 0x1C0A : m.alt ? 0x1C00 : key::enter;
    case 0x09: return m.ctrl ? 0x9400 : m.alt ? 0xA500 : m.shift ? 0x0F00 : key::tab;
    case 0x08:
    case 0x7F: return m.ctrl ? 0x0E7F : m.alt ? 0x0E00 : key::backspace;
    case ' ': return m.alt ? alt_key_word(' ') : m.ctrl ? key_word_for_char(0) : key::space;
    default: break;
    }
    if (code >= 0x80) {
        if (m.alt || m.ctrl) return 0;
        int byte = unicode_to_cp437(char32_t(code));
        return byte < 0 ? uint16_t(0) : uint16_t(byte);
    }
    uint8_t c = uint8_t(code);
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    uint8_t lower = letter ? uint8_t(c | 0x20) : c;
    if (m.alt) return alt_key_word(lower);
    if (m.ctrl) {
        if (letter) return uint16_t(scan_code_for_char(lower) << 8 | (lower & 0x1F));  // Ctrl+H is not Backspace
        if (uint16_t k = ctrl_punctuation(c)) return k;
        return key_word_for_char(c);  // what the terminal sends for it otherwise
    }
    if (m.shift && letter) return key_word_for_char(uint8_t(lower & ~0x20));
    return key_word_for_char(c);
}

// The numbers of "code[:alternates];modifiers[:event];text" with the first of each
// field's colon-separated parts; empty fields count as 0.
std::vector<int> first_parts_of(std::string_view params) {
    std::vector<int> numbers(1, 0);
    bool in_alternate = false;
    for (char c : params) {
        if (c == ';') {
            numbers.push_back(0);
            in_alternate = false;
        } else if (c == ':') {
            in_alternate = true;
        } else if (!in_alternate && c >= '0' && c <= '9' && numbers.back() < 0x200000) {
            numbers.back() = numbers.back() * 10 + (c - '0');
        }
    }
    return numbers;
}

uint16_t csi_key(std::string_view params, char final) {
    if (is_private(params)) return 0;
    std::vector<int> n = numbers_of(params);
    int first = parameter(n, 0, 1);
    Modifier m = modifier_of(parameter(n, 1, 1));
    switch (final) {
    case '~':
        if (first == 27 && n.size() >= 3) return modified_character_key(n[2], n[1]);
        if (uint16_t shifted = rxvt_shifted_function(first)) return shifted;
        return with_modifier(tilde_key(first), m);
    case '$': return tilde_key(first).shift;  // rxvt: Shift
    case '^': return tilde_key(first).ctrl;   // rxvt: Ctrl
    case '@': return tilde_key(first).ctrl;   // rxvt: Ctrl+Shift
    case 'Z': return 0x0F00;                  // Shift+Tab
    case 'u': {
        std::vector<int> parts = first_parts_of(params);
        return modified_character_key(parts[0], parameter(parts, 1, 1));
    }
    case 'a': return up_key.shift;            // rxvt: Shift with the arrows
    case 'b': return down_key.shift;
    case 'c': return right_key.shift;
    case 'd': return left_key.shift;
    default: return with_modifier(cursor_key(final), m);
    }
}

// The keypad in application mode, "Esc O p" to "Esc O y" and its signs.
uint16_t keypad_key(char final) {
    if (final >= 'p' && final <= 'y') return key_word_for_char(uint8_t('0' + (final - 'p')));
    switch (final) {
    case 'M': return key::enter;
    case 'j': return key_word_for_char('*');
    case 'k': return key_word_for_char('+');
    case 'l': return key_word_for_char(',');
    case 'm': return key_word_for_char('-');
    case 'n': return key_word_for_char('.');
    case 'o': return key_word_for_char('/');
    case 'X': return key_word_for_char('=');
    default: return 0;
    }
}

uint16_t ss3_key(std::string_view params, char final) {
    std::vector<int> n = numbers_of(params);
    Modifier m = modifier_of(n.back());
    switch (final) {
    case 'a': return up_key.ctrl;  // rxvt: Ctrl with the arrows
    case 'b': return down_key.ctrl;
    case 'c': return right_key.ctrl;
    case 'd': return left_key.ctrl;
    default: break;
    }
    if (uint16_t k = keypad_key(final)) return k;
    return with_modifier(cursor_key(final), m);
}

// Alt with the key that sends byte c.
uint16_t alt_byte_key(uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return alt_key_word(c);
    if (c == 0x09) return 0xA500;  // Alt+Tab
    return uint16_t(key_word_for_char(c) & 0xFF00);
}

bool is_parameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(char c) { return c >= 0x40 && c <= 0x7E; }

// Where the final byte of a sequence whose parameters start at `from` lies: its index,
// s.size() when it has not come yet, or the index of a byte no sequence holds.
size_t find_final(std::string_view s, size_t from, bool dollar_is_final) {
    size_t i = from;
    while (i < s.size() && is_parameter(s[i])) ++i;
    while (i < s.size() && is_intermediate(s[i]) && !(dollar_is_final && s[i] == '$')) ++i;
    return i;
}

} // namespace

KeyDecoder::KeyDecoder(int esc_delay_ms, bool utf8) : esc_delay_ms_(esc_delay_ms), utf8_(utf8) {}

void KeyDecoder::add_sequence(std::string_view bytes, uint16_t key_word) {
    if (bytes.size() < 2 || bytes[0] != esc_byte || key_word == 0) return;
    sequences_.emplace_back(std::string(bytes), key_word);
}

void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
    if (bytes.empty()) return;
    pending_.append(bytes);
    last_byte_ms_ = now_ms;
    decode(false);
}

void KeyDecoder::expire(int64_t now_ms) {
    if (waiting() && now_ms - last_byte_ms_ >= esc_delay_ms_) decode(true);
}

void KeyDecoder::timeout_elapsed() {
    if (waiting()) decode(true);
}

uint16_t KeyDecoder::take_key() {
    if (keys_.empty()) return 0;
    uint16_t k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::clear() {
    pending_.clear();
    keys_.clear();
}

void KeyDecoder::decode(bool timed_out) {
    while (!pending_.empty()) {
        Decoded d = decode_one(pending_, timed_out);
        if (d.step == Step::need_more) {
            if (pending_.size() <= max_sequence) break;
            d = decode_one(pending_, true);
        }
        pending_.erase(0, d.used == 0 ? 1 : d.used);
        if (d.key_word != 0) keys_.push_back(d.key_word);
    }
}

KeyDecoder::Decoded KeyDecoder::decode_one(std::string_view s, bool timed_out) const {
    uint8_t c = uint8_t(s[0]);
    if (c == esc_byte) return decode_escape(s, timed_out);
    if (c >= 0x80) return decode_multibyte(s, timed_out);
    return {Step::key, 1, key_word_for_char(c)};
}

bool KeyDecoder::table_match(std::string_view s, bool timed_out, Decoded& out) const {
    size_t best = 0;
    bool longer_possible = false;
    for (const auto& [bytes, key_word] : sequences_) {
        if (s.substr(0, bytes.size()) == bytes) {
            if (bytes.size() > best) {
                best = bytes.size();
                out = {Step::key, best, key_word};
            }
        } else if (bytes.size() > s.size() && bytes.compare(0, s.size(), s) == 0) {
            longer_possible = true;
        }
    }
    if (best > 0) return true;
    if (longer_possible && !timed_out) {
        out = {Step::need_more, 0, 0};
        return true;
    }
    return false;
}

KeyDecoder::Decoded KeyDecoder::decode_escape(std::string_view s, bool timed_out) const {
    Decoded from_table;
    if (table_match(s, timed_out, from_table)) return from_table;
    if (s.size() == 1) return timed_out ? Decoded{Step::key, 1, key::esc} : Decoded{Step::need_more};
    char next = s[1];
    if (next == '[') return decode_csi(s, timed_out);
    if (next == 'O') return decode_ss3(s, timed_out);
    if (next == esc_byte) {
        // Esc Esc [ ... is Alt with a cursor key on some terminals; otherwise two Escs.
        if (s.size() == 2) return timed_out ? Decoded{Step::key, 1, key::esc} : Decoded{Step::need_more};
        if (s[2] == '[' || s[2] == 'O') {
            Decoded inner = decode_escape(s.substr(1), timed_out);
            if (inner.step == Step::key) ++inner.used;
            return inner;
        }
        return {Step::key, 1, key::esc};
    }
    if (uint8_t(next) >= 0x80) return {Step::key, 1, key::esc};
    return {Step::key, 2, alt_byte_key(uint8_t(next))};
}

KeyDecoder::Decoded KeyDecoder::decode_csi(std::string_view s, bool timed_out) const {
    if (s.size() == 2) return timed_out ? Decoded{Step::key, 2, alt_key_word('[')} : Decoded{Step::need_more};
    if (s[2] == '[') {  // the linux console's F1-F5: Esc [ [ A .. E
        if (s.size() == 3) return timed_out ? Decoded{Step::key, 3, 0} : Decoded{Step::need_more};
        char f = s[3];
        if (f >= 'A' && f <= 'E') return {Step::key, 4, function_key(f - 'A' + 1).plain};
        return {Step::key, is_final(f) ? 4u : 3u, 0};
    }
    size_t i = find_final(s, 2, true);
    if (i == s.size()) return timed_out ? Decoded{Step::key, s.size(), 0} : Decoded{Step::need_more};
    char f = s[i];
    if (f != '$' && !is_final(f)) return {Step::key, i, 0};  // broken off: drop what came
    size_t params_end = 2;
    while (params_end < i && is_parameter(s[params_end])) ++params_end;
    std::string_view params = s.substr(2, params_end - 2);
    if (f == 'M' && i == 2) {  // a mouse report carries three more bytes
        if (s.size() < i + 4) return timed_out ? Decoded{Step::key, s.size(), 0} : Decoded{Step::need_more};
        return {Step::key, i + 4, 0};
    }
    bool has_intermediates = params_end != i;
    return {Step::key, i + 1, has_intermediates ? uint16_t(0) : csi_key(params, f)};
}

KeyDecoder::Decoded KeyDecoder::decode_ss3(std::string_view s, bool timed_out) const {
    if (s.size() == 2) return timed_out ? Decoded{Step::key, 2, alt_key_word('O')} : Decoded{Step::need_more};
    size_t i = find_final(s, 2, false);
    if (i == s.size()) return timed_out ? Decoded{Step::key, s.size(), 0} : Decoded{Step::need_more};
    char f = s[i];
    if (!is_final(f)) {
        // Alt+Shift+O followed by a control key, or a sequence broken off.
        if (i == 2) return {Step::key, 2, alt_key_word('O')};
        return {Step::key, i, 0};
    }
    return {Step::key, i + 1, ss3_key(s.substr(2, i - 2), f)};
}

KeyDecoder::Decoded KeyDecoder::decode_multibyte(std::string_view s, bool timed_out) const {
    uint8_t lead = uint8_t(s[0]);
    auto key_of = [](char32_t cp) {
        int byte = unicode_to_cp437(cp);
        return byte < 0 ? uint16_t(0) : uint16_t(byte);
    };
    if (!utf8_) return {Step::key, 1, key_of(lead)};  // Latin-1
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0) return {Step::key, 1, 0};
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i >= s.size()) return timed_out ? Decoded{Step::key, i, 0} : Decoded{Step::need_more};
        uint8_t b = uint8_t(s[i]);
        if ((b & 0xC0) != 0x80) return {Step::key, i, 0};
        cp = cp << 6 | (b & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF) return {Step::key, length, 0};
    return {Step::key, length, key_of(cp)};
}

} // namespace zintu
