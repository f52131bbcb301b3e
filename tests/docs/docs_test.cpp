// The examples of README.md and docs/*.md run as written (docs/usage.md,
// "The examples of these pages", says how they are marked):
// - a fenced block whose info string has file=NAME is written to NAME, at
//   its place in the page;
// - "sh run" blocks run in order in one bash (set -e) in a fresh directory
//   of a throw-away installation: QUOLAN its root, its bin/ on PATH, the
//   operator registered in lib/quouser, nothing else set;
// - "sh run demo" blocks run in order in the work directory of what make
//   demo leaves (scripts/demo.sh), with QUOLAN, QUODICT and PATH as the
//   demo's last line gives them;
// - "4gl" blocks compile with quocmp -ln, "4gl demo" blocks against the
//   demo's dictionary.
// A page's failure names the block (its first line in the page) and shows
// what the shell printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "base/builtins.h"
#include "base/verbs.h"
#include "compiler/scratch_install.h"

namespace quo::testing {
namespace {

const fs::path top = QUO_SOURCE_DIR;

struct fenced_block {
    std::string info;  // the info string after the fence
    std::string text;
    int line = 0;      // of the opening fence, 1-based
};

// The fenced blocks of a page (``` fences; an indented fence is one too).
std::vector<fenced_block> blocks_of(const fs::path& page)
{
    std::vector<fenced_block> out;
    std::istringstream in(read_all(page));
    int number = 0;
    fenced_block* open = nullptr;
    std::string indent;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const size_t at = line.find_first_not_of(' ');
        const bool fence = at != std::string::npos && line.compare(at, 3, "```") == 0;
        if (!open && fence) {
            out.push_back({line.substr(at + 3), "", number});
            open = &out.back();
            indent = line.substr(0, at);
        } else if (open && fence) {
            open = nullptr;
        } else if (open) {
            open->text += (line.rfind(indent, 0) == 0 ? line.substr(indent.size()) : line) + "\n";
        }
    }
    return out;
}

bool has_word(const std::string& info, const std::string& word)
{
    std::istringstream words(info);
    for (std::string w; words >> w;)
        if (w == word)
            return true;
    return false;
}
std::string file_of(const std::string& info)
{
    std::smatch m;
    return std::regex_search(info, m, std::regex("file=([^ ]+)")) ? m[1].str() : "";
}
bool starts(const std::string& info, const std::string& word)
{
    return info.rfind(word, 0) == 0 && (info.size() == word.size() || info[word.size()] == ' ');
}

std::vector<std::string> pages()
{
    std::vector<std::string> names{"README.md"};
    for (const std::string& stem : stems_in(top / "docs", ".md"))
        names.push_back("docs/" + stem + ".md");
    return names;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info)
{
    std::string n = fs::path(info.param).stem().string();
    std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return n;
}

class Docs : public ScratchInstall, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ScratchInstall::SetUp();
        for (const auto& e : fs::directory_iterator(bin_))
            if (e.path().filename().string().rfind("quo", 0) == 0 && !fs::exists(root_ / "bin" / e.path().filename()))
                fs::create_symlink(e.path(), root_ / "bin" / e.path().filename());
        page_ = blocks_of(top / GetParam());
    }
    // The environment of a page's shell: nothing of the caller's but the
    // sanitizers' settings.
    std::vector<std::string> environment(const fs::path& quolan, const std::string& dict)
    {
        std::vector<std::string> env{"QUOLAN=" + quolan.string(), "PATH=" + (quolan / "bin").string() + ":/usr/bin:/bin",
                                     "HOME=" + root_.string(), "TMP=" + root_.string()};
        if (!dict.empty())
            env.push_back("QUODICT=" + dict);
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        return env;
    }
    // Runs a bash script in dir with env; its status, its output in out.
    int run_script(const std::string& script, const fs::path& dir, std::vector<std::string> env)
    {
        fs::create_directories(dir);
        const fs::path file = root_ / ("script-" + dir.filename().string() + ".sh");
        // Standard error into the same file, in order.
        std::ofstream(file) << "exec 2>&1\n" << script;
        extra_env_ = std::move(env);
        cwd_ = dir;
        const std::string saved = bin_;
        bin_ = "/bin";
        const pid_t pid = start_program("bash", {file.string()}, "script.out");
        bin_ = saved;
        return wait_program(pid, "script.out", out_);
    }
    // The demo's installation under root/demo, made once per test.
    const fs::path& demo()
    {
        if (demo_.empty()) {
            demo_ = root_ / "demo";
            const int status = run_script("bash '" + (top / "scripts" / "demo.sh").string() + "' '" + QUO_BINARY_DIR +
                                              "' '" + demo_.string() + "'\n",
                                          root_, environment(root_, ""));
            EXPECT_EQ(status, 0) << out_;
        }
        return demo_;
    }
    // The page's script for the blocks that run in one mode: its file
    // blocks in place, each runnable block announced by its line.
    std::string script_for(bool demo_mode, int& runnable)
    {
        std::string script = "set -euo pipefail\n";
        runnable = 0;
        for (const fenced_block& b : page_) {
            if (std::string name = file_of(b.info); !name.empty()) {
                script += "cat > '" + name + "' <<'QUO_DOCS_END'\n" + b.text + "QUO_DOCS_END\n";
            } else if (starts(b.info, "sh") && has_word(b.info, "run") && has_word(b.info, "demo") == demo_mode) {
                ++runnable;
                script += "echo '--- " + GetParam() + " line " + std::to_string(b.line) + "'\n" + b.text;
            }
        }
        return script;
    }
    std::vector<fenced_block> page_;
    fs::path demo_;
    std::string out_;
};

// The page's runnable shell blocks, in a fresh installation and in the
// demo's.
TEST_P(Docs, RunnableBlocksRun)
{
    int runnable = 0;
    const std::string plain = script_for(false, runnable);
    if (runnable) {
        EXPECT_EQ(run_script(plain, root_ / "page", environment(root_, "")), 0) << out_;
    }
    const std::string with_demo = script_for(true, runnable);
    if (runnable) {
        const fs::path& d = demo();
        EXPECT_EQ(run_script(with_demo, d / "work", environment(d, (d / "dict").string() + "/")), 0) << out_;
    }
}

// Every 4GL example of the page compiles, each as a source of its own: one
// quocmp run for those without a dictionary, one for those on the demo's.
TEST_P(Docs, LanguageExamplesCompile)
{
    for (const bool with_demo : {false, true}) {
        std::string script;
        std::vector<std::pair<std::string, const fenced_block*>> examples;
        for (const fenced_block& b : page_) {
            if (!starts(b.info, "4gl") || has_word(b.info, "demo") != with_demo)
                continue;
            const std::string name = "example" + std::to_string(b.line);
            script += "cat > " + name + ".spl <<'QUO_DOCS_END'\n" + b.text + "QUO_DOCS_END\n";
            examples.emplace_back(name, &b);
        }
        if (examples.empty())
            continue;
        script += std::string("quocmp -l") + (with_demo ? "" : "n");
        for (const auto& e : examples)
            script += " " + e.first + ".spl";
        script += " || true\n";
        const fs::path quolan = with_demo ? demo() : root_;
        const fs::path dir = root_ / (with_demo ? "examples-demo" : "examples");
        run_script(script, dir, environment(quolan, with_demo ? (quolan / "dict").string() + "/" : ""));
        for (const auto& [name, b] : examples)
            EXPECT_TRUE(fs::exists(dir / (name + ".op6"))) << GetParam() << " line " << b->line << ":\n"
                                                          << b->text << out_;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, Docs, ::testing::ValuesIn(pages()), test_name);

// The words of a page's block whose info string is "text name" (words
// separated by blanks and line ends).
std::set<std::string> listed_words(const std::string& page, const std::string& name)
{
    std::set<std::string> words;
    for (const fenced_block& b : blocks_of(top / page))
        if (b.info == "text " + name) {
            std::istringstream in(b.text);
            for (std::string w; in >> w;)
                words.insert(w);
        }
    return words;
}

// The language reference lists every reserved word (every word of the verb
// table: base/verbs.def) and every built-in function (base/builtins.h), and
// nothing that is neither, so that a word added to the language shows up in
// the reference.
TEST(LanguageReference, ListsEveryReservedWordAndBuiltin)
{
    std::set<std::string> words;
    for (size_t i = 0; i + 1 < verb_table_size; ++i)
        if (std::isalpha(static_cast<unsigned char>(verb_table[i].name[0])))
            words.insert(verb_table[i].name);
    EXPECT_EQ(listed_words("docs/language.md", "reserved"), words);

    std::set<std::string> functions;
    for (const builtin_function& f : builtin_functions)
        functions.insert(f.word);
    const std::string reference = read_all(top / "docs" / "language.md");
    const size_t from = reference.find("## Built-in functions");
    ASSERT_NE(from, std::string::npos);
    const std::string section = reference.substr(from, reference.find("\n## ", from + 1) - from);
    for (const std::string& f : functions)
        EXPECT_NE(section.find("`" + f + "`"), std::string::npos) << f;
}

// docs/dictionary.md's worked example is the dictionary make demo ships.
TEST(DictionaryPage, TheWorkedExampleIsTheDemosDictionary)
{
    int found = 0;
    for (const fenced_block& b : blocks_of(top / "docs" / "dictionary.md"))
        if (file_of(b.info) == "dictionary.sql") {
            ++found;
            EXPECT_EQ(b.text, read_all(top / "tests" / "programs" / "demo" / "dictionary.sql"));
        }
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace quo::testing
