// The listing reader gives the same pieces as the platform's one-character-at-a-time
// text line reading, wherever its blocks happen to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "listing/listing_fixture.h"
#include "listing/listing_reader.h"
#include "platform/dos.h"

namespace zintu::test {
namespace {

class ListingReaderTest : public ListingTest {
protected:
    void expect_same_pieces(const std::string& content) {
        write_file("R.LIS", content);
        FileHandle reference = open_for_reading("R.LIS");
        ListingReader reader("R.LIS");
        ASSERT_TRUE(reference != nullptr && reader.is_open());
        char expected[listing_piece];
        char got[listing_line_buffer];
        for (int piece = 0;; ++piece) {
            bool more = read_text_line(expected, listing_piece, reference.get());
            int length = -1;
            ASSERT_EQ(reader.next_line(got, length), more) << "piece " << piece;
            if (!more) break;
            ASSERT_EQ(length, int(std::strlen(expected))) << "piece " << piece;
            ASSERT_EQ(std::memcmp(got, expected, size_t(length) + 1), 0) << "piece " << piece;
        }
    }
};

TEST_F(ListingReaderTest, LineEndsAtTheEdgesOfPiecesAndBlocks) {
    std::string s;
    s += std::string(254, 'a') + "\r\n";        // CR LF as the 255th character
    s += std::string(255, 'b') + "\r\n";        // the CR LF after a full piece
    s += std::string(253, 'c') + "\r\rx\r\n";   // lone carriage returns stay
    s += std::string(65536 - s.size() - 1, 'd') + "\r\nnext\n";  // CR at a block's end, LF after it
    s += std::string(70000, 'e') + "\r";        // a last CR with nothing after it
    expect_same_pieces(s);
}

TEST_F(ListingReaderTest, NulBytesEndTheCString) {
    std::string s = "   1 ab";
    s += '\0';
    s += "cd\n   2\n";
    s += std::string(65530, 'f') + std::string(1, '\0') + "g\n";
    expect_same_pieces(s);
}

TEST_F(ListingReaderTest, RandomBytes) {
    std::mt19937 random(3);
    const char alphabet[] = {'\r', '\n', '\0', 'x', ' ', '1'};
    std::string s(200000, ' ');
    for (char& c : s) c = alphabet[random() % sizeof alphabet];
    expect_same_pieces(s);
}

} // namespace
} // namespace zintu::test
