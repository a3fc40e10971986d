/*
 * Builds the index in one pass over the help text and checks the text on the way. The text is cut
 * into lines that remember their byte offsets; the builder then switches between two states,
 * inside and outside a topic. Outside, lines that do not start with '%' are skipped. An error is
 * recorded and the pass goes on, so the index is filled even when errors is not empty.
 */
#include "help/help_index_builder.h"

#include <set>

#include "help/help_viewer.h"

namespace zintu {

namespace {

constexpr size_t max_name_length = help_name_size - 2;  // the index line's LF must fit too
constexpr size_t max_visible_columns = 78;

struct Line {
    std::string text;  // without its line end
    size_t end;        // offset just after its line end
    // "abc" with a CR LF end has 3 characters of text and 5 bytes.
    size_t bytes;      // as the viewer reads it: the line end's CR counts, its LF does too
};

std::vector<Line> split_lines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        // A last line without a LF ends at the end of the text.
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::string line = text.substr(start, end - start);
        size_t bytes = line.size();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back({line, end, bytes});
        start = end;
    }
    return lines;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

class Builder {
public:
    HelpIndexBuild run(const std::string& text) {
        std::vector<Line> lines = split_lines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            line_number_ = i + 1;
            if (in_topic_ && starts_with(lines[i].text, "%")) {
                error("topic " + name_ + " has no *END* before the next topic");
                // Closing the topic here lets this same line go on to tag_line and open the next
                // one.
                in_topic_ = false;
            }
            if (in_topic_) topic_line(lines[i]);
            else if (starts_with(lines[i].text, "%")) tag_line(lines[i]);
        }
        if (in_topic_) error("topic " + name_ + " has no *END* line");
        return std::move(result_);
    }

private:
    void error(const std::string& what) {
        result_.errors.push_back("line " + std::to_string(line_number_) + ": " + what);
    }

    void tag_line(const Line& line) {
        name_ = line.text.substr(0, line.text.find(' '));
        // The size test catches a lone "%", which would pass as its own closing sign.
        if (name_.size() < 2 || name_.back() != '%') error("a topic name is written %name%: " + name_);
        if (name_.size() > max_name_length) error("topic name longer than 23 characters: " + name_);
        if (!names_.insert(name_).second) error("topic " + name_ + " appears twice");
        // Tested for equality, so that new names after the 256th do not repeat the error.
        if (names_.size() == size_t(help_index_capacity) + 1) error("more than 255 topics");
        // With "%mem%" and a LF as the very first line, the tag line ends at offset 6 and the
        // index gets "%mem%" and "6".
        result_.index += name_ + "\n" + std::to_string(line.end) + "\n";
        in_topic_ = true;
        page_lines_ = 0;
    }

    void topic_line(const Line& line) {
        const std::string& text = line.text;
        // Marker lines return before the checks below, so they count neither as page lines nor
        // towards the width.
        if (starts_with(text, "*END*")) {
            in_topic_ = false;
            return;
        }
        if (starts_with(text, ".cp")) {
            page_lines_ = 0;
            return;
        }
        // Equality again: the 23rd line reports the page once, and later lines of it stay quiet.
        if (++page_lines_ == size_t(help_page_rows) + 1) error("page of " + name_ + " has more than 22 lines");
        if (text.size() > max_visible_columns) error("line longer than 78 characters in " + name_);
        else if (line.bytes > size_t(help_piece_length))
            error("line of " + std::to_string(text.size()) + " characters and a CR LF line end in " + name_ +
                  ": the viewer splits it in two");
        if (!printable(text)) error("line with a control or non-ASCII byte in " + name_);
    }

    HelpIndexBuild result_;
    std::set<std::string> names_;
    std::string name_;
    bool in_topic_ = false;
    size_t page_lines_ = 0;
    size_t line_number_ = 0;
};

} // namespace

HelpIndexBuild build_help_index(const std::string& help_text) { return Builder{}.run(help_text); }

} // namespace zintu
