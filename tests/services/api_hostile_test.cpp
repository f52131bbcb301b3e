// Request lines as a broker should not send them: too long, cut into
// pieces, run together, with NUL and control bytes, and mutated at random;
// every line gets its reply and the server goes on serving.
#include "services/api_runs.h"

#include <random>

namespace quo::testing {
namespace {

TEST_F(ApiRuns, LongLinesAreRefusedAndTheNextOneServed)
{
    ASSERT_TRUE(serve()) << server_err();
    const std::string too_long = "status=-1,message=\"Request too long\"\n";
    // The limit is 16383 characters before the line end: 4 of "ping" and 16379 blanks just pass,
    // and one blank more is refused. The blanks count although they add nothing to the command.
    EXPECT_EQ(broker.request("ping" + std::string(16379, ' ')), "status=0\n");
    EXPECT_EQ(broker.request("ping" + std::string(16380, ' ')), too_long);
    EXPECT_EQ(broker.request("ping"), "status=0\n");
    // A valid call at the front does not run when the line is too long. The whole line gets one
    // refusal, and its tail is not taken for further requests, or the replies below would be out
    // of step.
    EXPECT_EQ(broker.request("call add(a=1)" + std::string(200000, 'x')), too_long);
    // Exactly at the limit again, so the refusal must be about the command and not the length.
    EXPECT_EQ(broker.request(std::string(16383, 'x')), "status=-1,message=\"Unknown command\"\n");
    EXPECT_EQ(broker.request("ping"), "status=0\n");
    EXPECT_EQ(terminate(), 0);
}

TEST_F(ApiRuns, LinesAreTakenWhateverTheSegmentsTheyCameIn)
{
    ASSERT_TRUE(serve()) << server_err();
    for (char c : std::string("call add(a=1,b=2)\n")) broker.send(std::string(1, c));
    EXPECT_EQ(broker.read_line(), "status=0 (sum=\"3\")\n");
    EXPECT_EQ(broker.read_line(), "ready\n");
    // Three whole lines and the start of a fourth in one send. The replies come in order, with
    // "ready" after the call but not after ping or the unknown command.
    broker.send("ping\nfrob\ncall add(a=2,b=2)\nwho");
    EXPECT_EQ(broker.read_line(), "status=0\n");
    EXPECT_EQ(broker.read_line(), "status=-1,message=\"Unknown command\"\n");
    EXPECT_EQ(broker.read_line(), "status=0 (sum=\"4\")\n");
    EXPECT_EQ(broker.read_line(), "ready\n");
    // The last line runs only once its LF has come.
    broker.send("\n");
    // Compares the start of the reply alone, as the rest depends on the host and the
    // configuration.
    EXPECT_EQ(broker.read_line().rfind("status=0 (type=\"service\"", 0), 0u);
    EXPECT_EQ(terminate(), 0);
}

TEST_F(ApiRuns, ControlBytesBecomeBlanksAndCarriageReturnsGo)
{
    ASSERT_TRUE(serve()) << server_err();
    // The rows with a NUL give their length explicitly, as a string made from the bare literal
    // would end at the NUL. A NUL inside "ping" splits the word, while a CR there vanishes and
    // leaves it whole.
    const struct {
        std::string bytes;
        const char* reply;
    } table[] = {
        {std::string("pi\0ng\n", 6), "status=-1,message=\"Unknown command\"\n"},
        {std::string("ping\0\n", 6), "status=0\n"},
        {std::string("\0ping\n", 6), "status=0\n"},
        {"pi\rng\r\n", "status=0\n"},
        {"\r\n", "status=-1,message=\"Called function not found\"\n"},
        {"ping\tx\n", "status=0\n"},
        {"\x1b\x7f\xff\n", "status=-1,message=\"Unknown command\"\n"},
    };
    for (const auto& t : table) {
        broker.send(t.bytes);
        EXPECT_EQ(broker.read_line(), t.reply);
    }
    std::string ready;
    // A blank number is 0.
    EXPECT_EQ(broker.call(std::string("call add(a=\0,b=\t2)", 19), &ready), "status=0 (sum=\"2\")\n");
    EXPECT_EQ(terminate(), 0);
}

// The first word as the server reads the line: CR gone, other control
// bytes blanks, leading blanks skipped, up to the first blank.
std::string first_word(const std::string& line)
{
    std::string clean;
    // The cast matters where char is signed: a byte such as 0xe9 would be negative, so below 32,
    // and wrongly become a blank. 0x7f is kept as well.
    for (char c : line)
        if (c != '\r') clean += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    const size_t from = clean.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    // With no blank after the word, find gives npos and substr stops at the end of the line. For
    // "\t pi\rng x" the cleaned line is "  ping x", from is 2, the next blank is at 6, and the
    // result is "ping".
    return clean.substr(from, clean.find(' ', from) - from);
}

TEST_F(ApiRuns, EveryMutatedLineIsAnswered)
{
    ASSERT_TRUE(serve()) << server_err();
    const std::vector<std::string> seeds = {
        "call totals(a=1,lines[1]=\"x\"\"y\")", "call echo(t='a''b', n=-1.5, d=01-jan-2000, tm=12:00:00)",
        "call add(a=1,b=2)", "check-compatible (version=\"1.1\", x='y')", "who", "ping", "call echo(lines[2] = z)"};
    // The fixed seed repeats the same lines on each run, so a failing one can be reproduced.
    std::mt19937 random(20240531);
    // The literal is in two pieces because the "a" after \xe9 would otherwise be read as another
    // hex digit.
    const char alphabet[] = "()[]=,'\" \t\r\x01\x7f\xe9" "azAZ09call";
    for (int i = 0; i < 10000; ++i) {
        std::string line = seeds[random() % seeds.size()];
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            // An empty line has no position to pick, and a remainder by 0 is undefined. Insertion
            // at 0 still works there, while erasing and replacing are skipped.
            const size_t at = line.empty() ? 0 : random() % line.size();
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0: line.insert(at, 1, c); break;
            case 1: if (!line.empty()) line.erase(at, 1); break;
            default: if (!line.empty()) line[at] = c; break;
            }
        }
        const std::string word = first_word(line);
        std::string lower = word;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        // A line that mutates into a terminate request would stop the server for the remaining
        // rounds.
        if (lower == "terminate") continue;
        // Each line, then a marker call whose reply is the line's end.
        broker.send(line + "\ncall add(a=" + std::to_string(i) + ",b=0)\n");
        const std::string marker = "status=0 (sum=\"" + std::to_string(i) + "\")\n";
        int replies = 0;
        // Counts what comes before the marker's reply. A mutated line that is still a call may add
        // its own "ready", hence at least one reply below and not exactly one. The check for an
        // empty reply must precede back(), which needs a character.
        for (std::string reply = broker.read_line(); reply != marker; reply = broker.read_line()) {
            ASSERT_FALSE(reply.empty()) << "no reply to " << line;
            ASSERT_EQ(reply.back(), '\n') << line;
            ++replies;
        }
        // Takes the marker's own "ready", which would otherwise be counted as a reply to the next
        // line.
        ASSERT_EQ(broker.read_line(), "ready\n") << line;
        ASSERT_GE(replies, 1) << line;
    }
    EXPECT_EQ(terminate(), 0);
}

}  // namespace
}  // namespace quo::testing
