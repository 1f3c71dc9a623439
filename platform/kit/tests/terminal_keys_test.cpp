// The terminal's bytes as keys: Backspace, ENTER, escape sequences and a lone ESC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/terminal_keys.h"

namespace {

// Feeds each chunk as one read; an empty chunk stands for a read that brought nothing.
std::vector<int> Decode(const std::vector<std::string>& reads) {
    // A fresh decoder per call keeps each case's pending bytes apart from the others.
    kit::TerminalKeyDecoder decoder;
    std::vector<int> keys;
    for (const std::string& chunk : reads) {
        // Idle is what lets a pending lone ESC out as 27: "\x1b" followed by an empty read gives
        // 27. An unfinished "\x1b[" survives the same idle read and is still swallowed once "B"
        // completes it.
        if (chunk.empty())
            decoder.Idle(keys);
        else
            decoder.Feed(reinterpret_cast<const unsigned char*>(chunk.data()),
                         static_cast<long>(chunk.size()), keys);
    }
    return keys;
}

}  // namespace

// Arrows, function keys and Delete are swallowed whole and only the keys around them remain. DEL
// and BS both give 8, CR and LF each give 13, and a control byte inside a sequence ends it and is
// kept as its own key.
TEST(TerminalKeys, BytesBecomeTheKeysAWindowGives) {
    const struct {
        const char* what;
        std::vector<std::string> reads;
        std::vector<int> keys;
    } cases[] = {
        {"letters and digits", {"aZ5+"}, {'a', 'Z', '5', '+'}},
        {"DEL is Backspace", {"\x7f"}, {8}},
        {"BS stays Backspace", {"\x08"}, {8}},
        {"CR and LF are ENTER", {"\r\n"}, {13, 13}},
        {"control keys", {"\x02\x0e"}, {2, 14}},
        {"arrow up gives nothing", {"\x1b[A"}, {}},
        {"arrows between keys", {"a\x1b[Bb\x1b[Cc\x1b[D"}, {'a', 'b', 'c'}},
        {"application-mode arrow", {"\x1bOA", "x"}, {'x'}},
        {"F1 (SS3)", {"\x1bOP"}, {}},
        {"F5 with parameters", {"\x1b[15~f"}, {'f'}},
        {"shift-arrow with modifiers", {"\x1b[1;2Af"}, {'f'}},
        {"Linux console F1", {"\x1b[[Af"}, {'f'}},
        {"Delete key", {"\x1b[3~"}, {}},
        {"lone ESC, then nothing", {"\x1b", ""}, {27}},
        {"lone ESC before a key in one read", {"\x1bq"}, {27, 'q'}},
        {"two ESCs", {"\x1b\x1b", ""}, {27, 27}},
        {"sequence split across reads", {"\x1b", "[", "A", "f"}, {'f'}},
        {"split sequence survives an empty read", {"\x1b[", "", "B", "g"}, {'g'}},
        {"sequence broken by a control byte", {"\x1b[\r"}, {13}},
    };
    // The case's label is printed on failure to show which table row broke.
    for (const auto& c : cases) EXPECT_EQ(Decode(c.reads), c.keys) << c.what;
}
