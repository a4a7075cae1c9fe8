/*
 * Checks how splitFields cuts a line at blanks into slots that count from 1, with ten words at
 * most. A table covers the cutting rules, and two further tests cover a reused Fields and very
 * long words. Each call must replace whatever the Fields held before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/fields.h"

namespace tarvo {
namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> expected;  // slots 1, 2, ...; every later slot must be ""
};

TEST(SplitFields, CutsLinesAsTheFormatDefines) {
    // A blank right after "=" is dropped without starting a new slot, but one before "=" does cut:
    // "a = b" gives "a" and "=b". A run of blanks cuts once, and a tab is an ordinary character.
    // Text after the tenth slot is lost, yet "10= eleven" still becomes "10=eleven", because no
    // cut happens there.
    const std::vector<SplitCase> cases = {
        {"lives 5", {"lives", "5"}},
        {"attract_file intro.avi 0 30.5", {"attract_file", "intro.avi", "0", "30.5"}},
        {"scene   level2.txt", {"scene", "level2.txt"}},
        {"version = 1.5", {"version", "=1.5"}},
        {"version= 1.5", {"version=1.5"}},
        {"  game_name My Game ", {"game_name", "My", "Game"}},
        {"A b c d e f g h i j k l", {"A", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        {"a= b", {"a=b"}},
        {"a =b", {"a", "=b"}},
        {"a = b", {"a", "=b"}},
        {"x== y", {"x==y"}},
        {"a=  b", {"a=b"}},  // the second blank follows a blank, the first an "="
        {"a\tb", {"a\tb"}},
        {"", {}},
        {"     ", {}},
        {"=", {"="}},
        {"= x", {"=x"}},
        {"1 2 3 4 5 6 7 8 9 10 ", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"1 2 3 4 5 6 7 8 9 10 eleven", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"1 2 3 4 5 6 7 8 9 10= eleven", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10=eleven"}},
        {"LIVES Five", {"LIVES", "Five"}},
        {"caf\xC3\xA9 na\xC3\xAFve", {"caf\xC3\xA9", "na\xC3\xAFve"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text: '" + c.text + "'");
        Fields fields;
        // Old text in every slot, slot 0 included, reveals any slot the call fails to clear.
        fields.fill("stale");
        splitFields(c.text, fields);
        EXPECT_EQ(fields[0], "") << "slot 0 is unused";
        for (int slot = 1; slot <= kFieldSlots; ++slot) {
            // The list counts from 0 and the slots from 1; slots beyond the list must be empty.
            const std::string want =
                slot <= static_cast<int>(c.expected.size()) ? c.expected[slot - 1] : "";
            EXPECT_EQ(fields[slot], want) << "slot " << slot;
        }
    }
}

TEST(SplitFields, SecondCallLeavesNothingOfTheFirst) {
    Fields fields;
    splitFields("a b c d e f g h i j", fields);
    splitFields("x", fields);
    EXPECT_EQ(fields[1], "x");
    for (int slot = 2; slot <= kFieldSlots; ++slot) EXPECT_EQ(fields[slot], "") << slot;
}

TEST(SplitFields, HandlesLinesFarBeyondSixteenBitPositions) {
    // The third word starts at position 80002, beyond both 32767 and 65535, so a 16-bit position
    // would break whether signed or not.
    const std::string word(40000, 'w');
    Fields fields;
    splitFields(word + " " + word + " end", fields);
    EXPECT_EQ(fields[1], word);
    EXPECT_EQ(fields[2], word);
    EXPECT_EQ(fields[3], "end");
}

}  // namespace
}  // namespace tarvo
