// Damaged extraction files: every bit of the column type words, then a
// seeded fuzz of both writers' mains, run in this process on the null front
// end. Every damage ends in a message or a list, never in a crash or a read
// or write outside its place (the sanitized run sees those).
#include "writer_runs.h"

#include <random>

#include "base/messages.h"
#include "frontend/null/null_front_end.h"
#include "base/textwin/screen.h"
#include "query/lst_state.h"
#include "query/rpt_state.h"

namespace quo::testing {
namespace {

class WriterFuzz : public WriterRuns {};

TEST_F(WriterFuzz, DamagedExtractionFilesGiveAMessage)
{
    make_xtr("good.xtr", {{"region", 'A', 2}, {"amt", 'N', 4}, {"cust", 'A', 3}},
             {{"R1", "10", "C1"}, {"R1", "5", "C2"}, {"R2", "7", "C1"}});
    const std::string good = read_all(root_ / "good.xtr");
    write("l.enq", "select x\nformat is lst\nsort cust\nsub_total amt with breaks on region\n");
    write("r.enq", "select x\nformat is rpt\nsort cust\nafter region\n print region, sum(amt)\n"
                   "detail\n print cust, amt\n");
    static null_front_end front;
    install_front_end(&front);
    messages_state().batch_mode = true;
    const fs::path cwd = fs::current_path();
    fs::current_path(root_);
    // The messages go to a file, not the test's output.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int sink = ::open((root_ / "messages.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ::dup2(sink, 1);
    int listed = 0, refused = 0;
    std::vector<std::string> odd;  // runs that ended otherwise
    // Every bit of every column's type word, in both writers and in the
    // list writer's labels: a word of no storage kind (the top bit set) is
    // refused, any other is listed or refused, never read past its place.
    write("labels.enq", "select x\nformat is lst\nlabel width 20 repeating 2 times\nlabel line 1 is region cust\n"
                         "label line 2 is amt\n");
    for (int column = 0; column < 3; ++column)
        for (int bit = 0; bit < 16; ++bit) {
            std::string bytes = good;
            const size_t at = 12 + 160 * static_cast<size_t>(column) + 32 + (bit < 8 ? 0 : 1);
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (bit % 8)));
            std::ofstream(root_ / "bad.xtr", std::ios::binary | std::ios::trunc) << bytes;
            for (const char* enquiry : {"l.enq", "labels.enq", "r.enq"}) {
                const bool list = enquiry[0] != 'r';
                std::string program = list ? "quolst" : "quorpt", e = enquiry, xtr = "bad.xtr", output = "out.spl",
                            batch = "-b";
                char* argv[] = {program.data(), batch.data(), e.data(), xtr.data(), output.data(), nullptr};
                const int status = list ? lst_main(5, argv) : rpt_main(5, argv);
                const std::string run = e + " column " + std::to_string(column) + " bit " + std::to_string(bit);
                if (bit == 15 ? status != 255 : status != 0 && status != 255 && (status < 3 || status > 7))
                    odd.push_back(run + ": " + std::to_string(status));
            }
        }
    std::mt19937 random(20261229);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes = good;
        const int damage = static_cast<int>(random() % 4);
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int c = 0; c < changes; ++c) {
            // Mostly the header and the descriptors, where the counts are.
            const size_t limit = random() % 4 ? 12 + 3 * 160 : bytes.size();
            const size_t at = random() % std::min(limit, bytes.size());
            bytes[at] = static_cast<char>(random());
        }
        if (damage == 0)
            bytes.resize(random() % bytes.size());
        else if (damage == 1)
            bytes.append(random() % 40, static_cast<char>(random()));
        std::ofstream(root_ / "bad.xtr", std::ios::binary | std::ios::trunc) << bytes;
        const bool list = i % 2 == 0;
        std::string program = list ? "quolst" : "quorpt", enquiry = list ? "l.enq" : "r.enq", xtr = "bad.xtr",
                    output = "out.spl", batch = "-b";
        char* argv[] = {program.data(), batch.data(), enquiry.data(), xtr.data(), output.data(), nullptr};
        const int status = list ? lst_main(5, argv) : rpt_main(5, argv);
        // A list, a refusal (255), or a diagnostic of the section on the
        // line of a field the damage renamed.
        if (status != 0 && status != 255 && (status < 3 || status > 7))
            odd.push_back(std::to_string(i) + ": " + std::to_string(status));
        (status == 0 ? listed : refused)++;
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(sink);
    fs::current_path(cwd);
    EXPECT_EQ(odd, std::vector<std::string>{});
    // The damage refused most files and let some through.
    EXPECT_GT(refused, 500);
    EXPECT_GT(listed, 50);
}

}  // namespace
}  // namespace quo::testing
