// A source file that is valid UTF-8 is read into the system's single-byte
// set: its literals keep one byte a character; a character the set lacks is
// an invalid character. A source of single bytes is read as it stands.
#include "compiler/scratch_install.h"

namespace quo::testing {
namespace {

class SourceCharset : public ScratchInstall {
protected:
    std::string compile(const std::string& source, int& status)
    {
        write("cs.spl", source);
        std::string out;
        status = run({"-ln", "cs.spl"}, out);
        return out;
    }
    std::string table() { return read_all(root_ / "cs.op6"); }
};

TEST_F(SourceCharset, AUtf8SourceGivesSingleByteLiterals)
{
    int status = 0;
    const std::string out =
        compile("procedure main\ndefine t pic x(10)\nset t = 'Caf\xc3\xa9 \xc3\xbf'\nend\n", status);
    ASSERT_EQ(status, 0) << out;
    const std::string op6 = table();
    EXPECT_NE(op6.find("Caf\xe9 \xff"), std::string::npos);
    EXPECT_EQ(op6.find("Caf\xc3\xa9"), std::string::npos);
}

TEST_F(SourceCharset, ACharacterOutsideTheSetIsInvalid)
{
    int status = 0;
    const std::string out = compile("procedure main\ndefine t pic x(10)\nset t = '\xe2\x82\xac 5'\nend\n", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("line 3: ERROR  Invalid character"), std::string::npos) << out;
}

TEST_F(SourceCharset, ASingleByteSourceIsReadAsItStands)
{
    int status = 0;
    const std::string out = compile("procedure main\ndefine t pic x(10)\nset t = 'Caf\xe9'\nend\n", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(table().find("Caf\xe9"), std::string::npos);
}

}  // namespace
}  // namespace quo::testing
