/*
 * Offers the listed words that a mistyped one was probably meant to be. nearest_words asks
 * nearest_word_list for the closest words, which it measures with edit_distance, and has
 * alternatives join them into a phrase. No state is kept between calls, and the views returned
 * point into the caller's list, so its text must outlive them.
 */
#include "platform/nearest_word.h"

#include <algorithm>
#include <cctype>

namespace zintu {

namespace {

bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Edits from one word to the other, a swap of two neighbours counting as one slip.
size_t edit_distance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same_letter(a[i - 1], b[j - 1]) ? 0 : 1)});
            // Two crossed neighbours cost 1, not two replacements: "imgae" is 1 from "image".
            if (i > 1 && j > 1 && same_letter(a[i - 1], b[j - 2]) && same_letter(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string_view> nearest_word_list(std::string_view word, const std::vector<std::string_view>& words) {
    size_t best = std::max<size_t>(1, word.size() / 3);  // a slip of one character in three
    std::vector<std::string_view> nearest;
    for (std::string_view w : words) {
        size_t d = edit_distance(word, w);
        if (d > best) continue;
        // A strictly nearer word drops those found so far and lowers the bound; ties are kept.
        if (d < best) nearest.clear(), best = d;
        nearest.push_back(w);
    }
    return nearest;
}

std::string alternatives(const std::vector<std::string_view>& words) {
    std::string text;
    for (size_t k = 0; k < words.size(); ++k) {
        if (k > 0) text += k + 1 == words.size() ? " or " : ", ";
        text += words[k];
    }
    return text;
}

std::string nearest_words(std::string_view word, const std::vector<std::string_view>& words) {
    std::vector<std::string_view> nearest = nearest_word_list(word, words);
    if (nearest.empty() || nearest.size() > 3) return {};
    return alternatives(nearest);
}

} // namespace zintu
