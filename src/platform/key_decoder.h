#pragma once
// Turns the bytes a terminal sends for keys into BIOS key words. Pure: bytes come in with
// the time they were read, keys come out; nothing here touches the terminal.
//
// An Esc byte may stand alone (the Esc key), start a sequence (cursor and function keys)
// or carry Alt for the key after it. Bytes that may still grow into a longer sequence
// wait until more arrive or the Esc delay has passed since the last byte.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zintu {

class KeyDecoder {
public:
    static constexpr int default_esc_delay_ms = 25;

    explicit KeyDecoder(int esc_delay_ms = default_esc_delay_ms, bool utf8 = true);

    // A sequence this terminal sends for a key (from its terminfo entry); it is tried
    // before the forms every decoder knows. Ignored unless it starts with Esc.
    void add_sequence(std::string_view bytes, uint16_t key_word);

    // Bytes just read from the terminal at now_ms.
    void feed(std::string_view bytes, int64_t now_ms);
    // Resolves waiting bytes once the Esc delay has passed since the last byte came.
    void expire(int64_t now_ms);
    // Resolves waiting bytes as if the delay had passed.
    void timeout_elapsed();

    bool has_key() const { return !keys_.empty(); }
    uint16_t take_key();  // 0 when no key waits

    bool waiting() const { return !pending_.empty(); }  // bytes that may begin a longer sequence
    int64_t deadline_ms() const { return last_byte_ms_ + esc_delay_ms_; }
    int esc_delay_ms() const { return esc_delay_ms_; }

    void clear();  // drops waiting bytes and keys

private:
    enum class Step { key, need_more };
    struct Decoded {
        Step step = Step::key;
        size_t used = 0;        // bytes taken
        uint16_t key_word = 0;  // 0: the bytes give no key (swallowed)
    };

    void decode(bool timed_out);
    Decoded decode_one(std::string_view s, bool timed_out) const;
    Decoded decode_escape(std::string_view s, bool timed_out) const;
    Decoded decode_csi(std::string_view s, bool timed_out) const;
    Decoded decode_ss3(std::string_view s, bool timed_out) const;
    Decoded decode_multibyte(std::string_view s, bool timed_out) const;
    bool table_match(std::string_view s, bool timed_out, Decoded& out) const;

    int esc_delay_ms_;
    bool utf8_;
    std::vector<std::pair<std::string, uint16_t>> sequences_;
    std::string pending_;
    std::deque<uint16_t> keys_;
    int64_t last_byte_ms_ = 0;
};

} // namespace zintu
