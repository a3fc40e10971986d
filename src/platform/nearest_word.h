#pragma once
// For a "did you mean ...?": the words of a list nearest in spelling to one that is none
// of them (a slip of one character in three at most), "image" or "blocks or block_size";
// empty when none is near, or too many are to help.
#include <string>
#include <string_view>
#include <vector>

namespace zintu {

std::string nearest_words(std::string_view word, const std::vector<std::string_view>& words);

// The words of the list nearest in spelling, in the list's order, however many; and a
// list written as alternatives ("a, b or c").
std::vector<std::string_view> nearest_word_list(std::string_view word, const std::vector<std::string_view>& words);
std::string alternatives(const std::vector<std::string_view>& words);

} // namespace zintu
