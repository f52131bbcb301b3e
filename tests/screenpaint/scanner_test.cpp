// The painter's scanner: tokens, literals, comments, defines and includes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/verbs.h"
#include "model_fixture.h"

namespace quo::testing {
namespace {

class Scanner : public PaintModel {};

TEST_F(Scanner, Literals)
{
    struct row {
        const char* text;
        uint32_t code;
        const char* token;
        uint16_t type;
        double value;
    };
    const row rows[] = {
        {"12.50", tok::number, "12.50", 0x4042, 1250},
        {"-7", tok::number, "-7", 0x4420, -7},
        {"'Total'", tok::string, "Total", 5, 0},
        {"\"a b\"", tok::string, "a b", 3, 0},
        {"20'-'", tok::repeated, "--------------------", 20, 0},
        {"3' ' x", tok::repeated, "   ", 3, 0},
        {"yes", tok::string, "Y", 1, 0},
        {"no", tok::string, "N", 1, 0},
        {"spaces", tok::string, " ", 1, 0},
        {"true", tok::number, "true", 0x4020, 1},
        {"zeros", tok::number, "zeros", 0x4020, 0},
        {"CustNo", tok::name, "custno", 0, 0},
    };
    for (const row& r : rows) {
        load(r.text);
        rewind_lines();
        EXPECT_EQ(read_token(), r.code) << r.text;
        EXPECT_STREQ(token(), r.token) << r.text;
        if (r.code != tok::name) {
            EXPECT_EQ(pscan().token_type, r.type) << r.text;
        }
        if (r.code == tok::number) {
            EXPECT_EQ(pscan().token_value, r.value) << r.text;
        }
    }
    // A repeated blank at the very end of a line is none.
    load("3' '\n");
    rewind_lines();
    EXPECT_EQ(read_token(), tok::name);
}

TEST_F(Scanner, SeparatorsCommentsAndJoinedLines)
{
    EXPECT_EQ(tokens("a,b;c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(tokens("a // rest b\nc"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(tokens("a /* x\n y */b c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(tokens("a \\\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tokens("accept x@5,20"), (std::vector<std::string>{"accept", "x", "@", "5", "20"}));
    // A '#' line only counts in column 0.
    EXPECT_EQ(tokens("#define Z\n #x"), (std::vector<std::string>{"#x"}));
    load("pic 9(5).99, next");
    rewind_lines();
    read_token();
    raw_next();
    EXPECT_EQ(read_token(), tok::name);
    EXPECT_STREQ(token(), "9(5).99,");
}

TEST_F(Scanner, LiteralErrors)
{
    record_errors();
    parse().reporting = 1;
    tokens("display 'abc\n");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Invalid alpha literal string"), std::string::npos) << errors()[0];
    reset();
    record_errors();
    parse().reporting = 1;
    tokens("'a'b 300'-'");
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_NE(errors()[0].find("Invalid character"), std::string::npos);
    EXPECT_NE(errors()[1].find("Invalid alpha literal string"), std::string::npos);
}

TEST_F(Scanner, DefinesAreNamesAndIncludesAreReadOnce)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("paint_inc_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "self.inc") << "#define FROM_INC 1\n#include \"self.inc\"\nnot read\n";
    painter().stem = (dir / "prog").string();
    load("#define Max 10\n#include \"self.inc\"\nMax FROM_INC maxi\n");
    rewind_lines();
    EXPECT_EQ(read_token(), tok::defined);
    EXPECT_STREQ(token(), "Max");
    EXPECT_EQ(read_token(), tok::defined);
    EXPECT_EQ(read_token(), tok::name);
    EXPECT_EQ(pscan().includes.size(), 1u);
    // Skipping includes leaves FROM_INC a name.
    reset();
    painter().stem = (dir / "prog").string();
    painter().skip_includes = true;
    load("#include \"self.inc\"\nFROM_INC\n");
    rewind_lines();
    EXPECT_EQ(read_token(), tok::name);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quo::testing
