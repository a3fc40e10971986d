#include "ui/input_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "screen/video.h"

namespace zintu {

namespace {

bool editable(char t) { return t == 't' || t == 'T'; }

struct Field {
    WindowHandle w;
    int row;
    int col;  // where the field starts in the window
    const char* templ;
    int length;
    char fill;
    uint8_t attr;
    int shown;      // positions drawn on the screen, at most length
    int first = 0;  // the template position drawn first
    std::string mask;
    std::string work;

    void draw() const {
        for (int i = 0; i < shown; ++i)
            wn_putca(w, row, col + i, uint8_t(first + i < length ? work[size_t(first + i)] : ' '), attr);
    }

    // Moves the view sideways, as little as it takes, to show position p (or the last
    // one, for a cursor past the end).
    void bring_into_view(int p) {
        int q = std::min(p, length - 1);
        int before = first;
        if (q < first) first = std::max(q, 0);
        else if (q >= first + shown) first = q - shown + 1;
        if (first != before) draw();
    }

    void put(int p, char c) {
        work[size_t(p)] = c;
        if (p >= first && p < first + shown) wn_putca(w, row, col + p - first, uint8_t(c), attr);
    }

    // Just past the last position that holds something, or the last position.
    int end_of_text() const {
        int p = length;
        while (p > 0 && mask[size_t(p - 1)] == fill && work[size_t(p - 1)] == fill) --p;
        return std::min(p, std::max(length - 1, 0));
    }

    // The nearest position before p where the mask has the fill character, or -1.
    int editable_before(int p) const {
        for (int q = p - 1; q >= 0; --q)
            if (mask[size_t(q)] == fill) return q;
        return -1;
    }

    void type(int p, char c) {
        for (int q = p + 1; q < length && templ[q] == 't'; ++q) put(q, ' ');
        put(p, c);
    }
};

void lower_half_cursor() { set_cursor_shape(1, 4, 7); }

void refuse_key() {
    beep();
    flush_keys();
}

} // namespace

int input_field(WindowHandle w, int row, int col, const char* prompt, const char* templ, char fill, int attr,
                char* buffer, const char* help) {
    return input_field(w, row, col, prompt, templ, fill, attr, buffer, help, int(std::strlen(templ)));
}

int input_field(WindowHandle w, int row, int col, const char* prompt, const char* templ, char fill, int attr,
                char* buffer, const char* help, int shown) {
    if (!wn_activate(w)) return 0;
    bool saved_sync = w->sync;
    CursorPosition saved_cursor = get_cursor(w->page);
    wn_sync(w, 1);

    int length = int(std::strlen(templ));
    Field f{w, row, col + int(std::strlen(prompt)), templ, length, fill, uint8_t(attr), std::clamp(shown, 0, length),
            0, {}, {}};
    f.mask = templ;
    for (char& c : f.mask)
        if (editable(c)) c = fill;
    wn_putsa(w, row, col, prompt, w->attr);
    f.work = f.mask;
    f.draw();
    if (buffer[0] != '\0') {
        size_t given = std::strlen(buffer);
        for (int p = 0; p < f.length; ++p) {
            if (!editable(templ[p]) || size_t(p) >= given) continue;  // a short value leaves the rest empty
            f.work[size_t(p)] = buffer[p] == ' ' ? fill : buffer[p];
        }
        f.draw();
    }
    bool scrolls = f.shown < f.length;

    int p = 0;
    lower_half_cursor();
    int result;
    for (;;) {
        while (p < f.length && f.mask[size_t(p)] != fill) ++p;
        bool past_end = p >= f.length;
        f.bring_into_view(p);
        wn_locate(w, row, f.col + (past_end ? std::max(p - 1, 0) : p) - f.first);
        uint16_t k = read_key();
        char c = char(char_of(k));
        bool del = false;
        if (k == key::f1) {
            wn_helpline(help);
            continue;
        }
        if (k == key::right && !past_end) {
            ++p;
            continue;
        }
        if (k == key::home) {
            p = 0;
            lower_half_cursor();
            continue;
        }
        if (k == key::end) {
            // A field wider than its view goes to the end of its text, where typing goes on.
            p = scrolls ? f.end_of_text() : std::max(f.length - 1, 0);  // an empty template has no last position
            continue;
        }
        if (k == key::del) {
            c = ' ';
            del = true;
        }
        if (c == 13 || c == 27) {
            result = c;
            break;
        }
        if (c == 8 || k == key::left) {
            int q = p == 0 ? -1 : f.editable_before(p);
            if (q >= 0) {
                p = q;
                if (c == 8) f.put(q, fill);
            }
            continue;
        }
        if (past_end && c != 0) {
            set_cursor_shape(1, 0, 4);
            refuse_key();
            continue;
        }
        lower_half_cursor();
        if (c == 0) continue;
        if (editable(templ[p]) && c >= 0x20 && c <= 0x7E) {
            f.type(p, c);
            if (!del) ++p;
        } else {
            refuse_key();
        }
    }

    for (char& ch : f.work)
        if (ch == fill) ch = ' ';
    std::memcpy(buffer, f.work.c_str(), f.work.size() + 1);
    w->sync = saved_sync;
    set_cursor(w->page, saved_cursor.row, saved_cursor.col);
    set_cursor_shape(1, 6, 7);
    return result;
}

} // namespace zintu
