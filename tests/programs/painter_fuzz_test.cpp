// Seeded sessions of random keys and damaged sources for both painters.
// Every run ends by itself within its limit of processor time and never by
// a signal; a source that a session of random keys saved still compiles
// when it compiled before. The seeds are fixed, so every run tries the same
// sessions; QUO_FUZZ_ROUNDS sets how many (a few dozen by default, for the
// suite). A round that fails keeps its steps and its source in the
// temporary directory, named by the round.
#include <random>

#include "painter_runs.h"
#include "platform/env.h"

namespace quo::testing {
namespace {

int fuzz_rounds(int default_rounds)
{
    const std::string setting = platform::env_or_empty("QUO_FUZZ_ROUNDS");
    return setting.empty() ? default_rounds : std::max(1, std::stoi(setting));
}

// One of the texts.
template <typename T>
const T& one_of(std::mt19937& random, const std::vector<T>& items)
{
    return items[random() % items.size()];
}

// The keys of a session: canvas commands, moves, counts, dialog answers
// and the keys that leave, at random.
std::string random_steps(std::mt19937& random, const std::vector<std::string>& letters, int count)
{
    static const std::vector<std::string> keys = {"up", "down", "left", "right", "enter", "end", "home",
                                                  "page_down", "page_up", "backtab", "F2"};
    static const std::vector<std::string> lines = {"x", "Name:", "custno", "city", "9(4)", "N", "Y", "5", "exit",
                                                   "'quoted'", "a = b", ""};
    std::string steps;
    for (int i = 0; i < count; ++i) {
        const unsigned pick = random() % 10;
        if (pick < 4)
            steps += "key " + one_of(random, keys) + (random() % 3 ? "" : " " + std::to_string(1 + random() % 12)) + "\n";
        else if (pick < 8)
            steps += "key '" + one_of(random, letters) + "'\n";
        else
            steps += "line " + one_of(random, lines) + "\n";
    }
    return steps;
}

// A source damaged: a few of its bytes changed, a part cut away or
// repeated, or a word of the language put in at random.
std::string damaged(std::mt19937& random, std::string text)
{
    static const std::vector<std::string> words = {"end", "end_if", "end-screen", "(", ")", "'", "\"", "@",
                                                   "pic", "define x pic", "option", "validations", "confirm",
                                                   "if", "select", "union", "before_accept", "print", "skip 0",
                                                   "format", "header", "\n", "today(", "[", "in col"};
    const int changes = 1 + int(random() % 4);
    for (int c = 0; c < changes && !text.empty(); ++c) {
        const size_t at = random() % text.size();
        switch (random() % 5) {
        case 0: text[at] = char(random()); break;
        case 1: text.resize(at); break;
        case 2: text.insert(at, text.substr(at, random() % 60)); break;
        default: text.insert(at, " " + one_of(random, words) + " "); break;
        }
    }
    return text;
}

// Keeps a failed round's steps and source for a rerun by hand.
void keep_round(const std::string& what, int round, const std::string& steps, const std::string& source)
{
    const fs::path base = fs::temp_directory_path() / ("quo_" + what + "_" + std::to_string(round));
    std::ofstream(base.string() + ".steps", std::ios::binary) << steps;
    std::ofstream(base.string() + ".source", std::ios::binary) << source;
}

// What a run's wait status says, "" when it ended by itself.
std::string abnormal(int status)
{
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL ? "ran past its limit"
                                                                           : "signal " + std::to_string(WTERMSIG(status));
    return "";
}

class PainterFuzz : public PaintRuns {
protected:
    void SetUp() override
    {
        PaintRuns::SetUp();
        if (root_.empty()) return;
        fs::copy_file(fs::path(bin_) / "quor_pnt.hlp", root_ / "bin" / "quor_pnt.hlp");
        fs::create_directories(root_ / "reports");
        // The commands that start programs find none that waits.
        extra_env_.push_back("EDIT=" + (root_ / "no-editor").string());
        extra_env_.push_back("COMSPEC=/bin/true");
        extra_env_.push_back("SHELL=/bin/true");
        extra_env_.push_back("REPORTDIR=" + (root_ / "reports").string());
    }
    // The samples with blocks that compile here (found once for the
    // process: every test's installation is the same).
    std::vector<std::pair<std::string, std::string>> compiling_samples()
    {
        static std::vector<std::pair<std::string, std::string>> found;
        if (found.empty())
            for (const auto& [name, text] : sample_sources()) {
                write_bytes("s.spl", text);
                if (count_blocks(text) > 0 && compile("s.spl") == 0) found.emplace_back(name, text);
            }
        return found;
    }
    // A session's outcome: a failure when the run went wrong, or when the
    // source it saved (a 4GL source, compiles) no longer compiles; the
    // round is then kept.
    void judge(const std::string& what, int round, const std::string& sample, const std::string& file,
               const std::string& text, const std::string& steps, const std::string& how, bool compiles,
               std::vector<std::string>& failures)
    {
        std::string failure = how;
        if (failure.empty() && compiles && read_all(root_ / file) != text && compile(file) != 0)
            failure = "the saved source does not compile:\n" + out;
        if (failure.empty()) return;
        failures.push_back(std::to_string(round) + " (" + sample + "): " + failure);
        keep_round(what, round, steps, text);
    }
    // Runs the painter with the steps: "" when it ended by itself and left
    // no working copy or work file, else what went wrong. What a run left
    // is removed, so that the next round starts clean.
    std::string run_steps(const std::string& program, const std::string& steps, std::vector<std::string> args)
    {
        write_bytes("fuzz.steps", steps);
        args.insert(args.begin(), {"--steps", "fuzz.steps", "--"});
        std::string how = abnormal(run_limited(program, args, 10));
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string file = e.path().filename().string();
            if (e.path().extension() != ".pnt" && file.rfind("R1", 0) != 0 && file.rfind("R2", 0) != 0 &&
                file.rfind("P2", 0) != 0 && file.rfind("quo", 0) != 0)
                continue;
            if (how.empty()) how = "left " + file;
            fs::remove_all(e.path());
        }
        return how;
    }
};

// The screen painter: random keys on every block of the samples; what a
// session saved compiles.
TEST_F(PainterFuzz, RandomKeysOnTheScreenPainterSaveSourcesThatCompile)
{
    const auto samples = compiling_samples();
    ASSERT_GT(samples.size(), 50u);
    static const std::vector<std::string> letters = {"i", "c", "r", "f", "e", "m", "C", "B", "A", "d", "t", "s", "T",
                                                     "G", "x", " ", "o", "O", "R", "U", "Q", "P", "W", "n", "p",
                                                     "h", "j", "k", "l", "3", "Z", "S", "v", "y", "u", "E"};
    std::vector<std::string> failures;
    const int rounds = fuzz_rounds(24);
    for (int round = 0; round < rounds; ++round) {
        std::mt19937 random(20260530u + unsigned(round));
        const auto& [name, text] = samples[random() % samples.size()];
        const int blocks = count_blocks(text);
        write_bytes("s.spl", text);
        const std::string choose = blocks == 1 ? "" : "key down " + std::to_string(random() % blocks) + "\nkey enter\n";
        const std::string steps = choose + random_steps(random, letters, 60) + "key 'Z'\nkey 'Z'\nkey home\nline Y\n";
        const std::string how = run_steps("quopaint_scripted", steps, {"-S", "s.spl"});
        judge("paint_keys", round, name, "s.spl", text, steps, how, true, failures);
    }
    EXPECT_EQ(failures, std::vector<std::string>{}) << "their steps and sources are kept in " << fs::temp_directory_path();
}

// The report painter: random keys on the samples that print and on report
// enquiries; a 4GL source it saved compiles.
TEST_F(PainterFuzz, RandomKeysOnTheReportPainterSaveSourcesThatCompile)
{
    std::vector<std::pair<std::string, std::string>> samples;
    for (const auto& sample : compiling_samples())
        if (sample.second.find("print") != std::string::npos) samples.push_back(sample);
    ASSERT_GE(samples.size(), 3u);
    const std::vector<std::string> enquiries = {
        "select custno, custname from customer\nformat is rpt\nheader\n\tprint 'Customers' in col 30\n\tskip\n"
        "detail\n\tprint custno custname bold\nafter custno\n\tprint count(custno) in col 5\n",
        read_all(fs::path(QUO_SOURCE_DIR) / "tests/enquiry/golden/sales_report.enq"),
    };
    static const std::vector<std::string> letters = {"i", "c", "r", ".", "x", " ", "a", "e", "f", "d", "T", "s",
                                                     "g", "w", "o", "O", "R", "E", "S", "H", "L", "B", "F", "D",
                                                     "U", "n", "p", "h", "j", "k", "l", "M", "m", "V", "Q", "W",
                                                     "Z", "3", "B", "U"};
    std::vector<std::string> failures;
    const int rounds = fuzz_rounds(24);
    for (int round = 0; round < rounds; ++round) {
        std::mt19937 random(20260531u + unsigned(round));
        const bool enquiry = random() % 3 == 0;
        const std::string name = enquiry ? "r.enq" : "s.spl";
        const std::string text = enquiry ? one_of(random, enquiries) : one_of(random, samples).second;
        write_bytes(name, text);
        const std::string steps = "key enter\n" + random_steps(random, letters, 60) + "key 'Z'\nkey 'Z'\nkey home\nkey home\n";
        const std::string how = run_steps("quor_pnt_scripted", steps, {name});
        judge("report_paint_keys", round, name, name, text, steps, how, !enquiry, failures);
    }
    EXPECT_EQ(failures, std::vector<std::string>{}) << "their steps and sources are kept in " << fs::temp_directory_path();
}

// Damaged sources and enquiries in both painters, and damaged enquiries
// in the enquiry generator's reader: each run ends by itself.
TEST_F(PainterFuzz, DamagedSourcesEndEveryRun)
{
    std::vector<std::string> sources;
    for (const auto& sample : compiling_samples()) sources.push_back(sample.second);
    std::vector<std::string> enquiries = {
        "select region, qty from items\nformat is rpt\nheader\n\tprint 'x' in col 5\ndetail\n\tprint region qty\n"
        "\tskip 2\n",
        "// Customers\nselect distinct c.custno, twice = custno * 2, n = input money justify 4 prompt is \"p\"\n"
        "from c = customer\nwhere (custno > 1 and exists (select custno from customer)) or custname like 'a%'\n"
        "group by custno\nhaving count(*) > 1\norder by custno descending\nformat is lst\n"
        "title line 1 is \"x\" today\nsubtotal on custno with breaks on custname\nnew page on custno\n",
    };
    for (const auto& e : fs::directory_iterator(fs::path(QUO_SOURCE_DIR) / "tests/enquiry/golden"))
        enquiries.push_back(read_all(e.path()));
    const struct {
        const char* program;
        const char* file;
        const std::vector<std::string>& texts;
        const char* steps;
    } kinds[] = {
        {"quopaint_scripted", "s.spl", sources,
         "key enter\nkey 'Y'\nkey down 3\nkey 'f'\nkey end\nkey 'Z'\nkey 'Z'\nkey home\nline N\n"},
        {"quor_pnt_scripted", "s.spl", sources,
         "key enter\nline y\nkey down 2\nkey 'i'\nline z\nkey 'Z'\nkey 'Z'\nkey home\nkey home\n"},
        {"quor_pnt_scripted", "d.enq", enquiries,
         "key enter\nline y\nkey down 2\nkey 'i'\nline z\nkey 'Z'\nkey 'Z'\nkey home\nkey home\n"},
        {"quoenq_scripted", "d.enq", enquiries, "key enter\nkey 'w'\nkey Esc\nkey Esc\nkey enter\n"},
    };
    std::vector<std::string> failures;
    const int rounds = fuzz_rounds(48);
    for (int round = 0; round < rounds; ++round) {
        std::mt19937 random(20260601u + unsigned(round));
        const auto& kind = kinds[size_t(round) % std::size(kinds)];
        const std::string text = damaged(random, one_of(random, kind.texts));
        write_bytes(kind.file, text);
        std::vector<std::string> args{kind.file};
        if (std::string(kind.program) == "quopaint_scripted") args.insert(args.begin(), "-S");
        const std::string how = run_steps(kind.program, kind.steps, args);
        if (!how.empty()) {
            failures.push_back(std::to_string(round) + " (" + kind.program + "): " + how);
            keep_round("damaged", round, kind.steps, text);
        }
    }
    EXPECT_EQ(failures, std::vector<std::string>{}) << "their steps and sources are kept in " << fs::temp_directory_path();
}

}  // namespace
}  // namespace quo::testing
