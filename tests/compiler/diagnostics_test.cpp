// The diagnostics line format, the severity switches, the error count with
// its limit, and brief mode.
#include "compile_fixture.h"

namespace quo::testing {
namespace {

using DiagnosticsTest = CompileTest;

TEST_F(DiagnosticsTest, LineFormat)
{
    // The "/./" in this name is there to be folded: the messages show src/a.spl.
    std::snprintf(lexer().source_name, sizeof lexer().source_name, "%s", "src/./a.spl");
    lexer().current_line = 0;
    comp_error("Syntax error", "tok");
    // Before any line was read: no line part, and the first error line is -1.
    EXPECT_EQ(diag_text(), "\nsrc/a.spl, ERROR  Syntax error - 'tok'");
    EXPECT_EQ(diag().first_error_line, -1);

    diag_text().clear();
    lexer().current_line = 12;
    // An empty second argument drops the dash and the quoted part from the message.
    comp_warning("Statement ignored", "");
    info_by_number(109);
    EXPECT_EQ(diag_text(), "\nsrc/a.spl, line 12: WARNING  Statement ignored\nsrc/a.spl, line 12: INFO  Defined field not referenced");
    // Only the error counts; the warning and the info leave the total at 1.
    EXPECT_EQ(diag().error_count, 1);
}

TEST_F(DiagnosticsTest, NumberedMessagesTakeTheirContext)
{
    // No source name is set in this test, so the expected lines start at the line number.
    lexer().current_line = 3;
    std::snprintf(lexer().token_text, sizeof lexer().token_text, "%s", "word");
    set_current_name("fieldname");
    // The message number decides which context is quoted: 1 takes the lexer's token text, 16 the
    // name given to set_current_name.
    error_by_number(1);   // the token
    error_by_number(16);  // the current name
    EXPECT_EQ(diag_text(),
              "\nline 3: ERROR  Statement is invalid or not known - 'word'"
              "\nline 3: ERROR  Field not defined - 'fieldname'");
    EXPECT_EQ(diag().first_error_line, 3);
    EXPECT_EQ(diag().error_count, 2);
}

TEST_F(DiagnosticsTest, SwitchesFilterSeverities)
{
    lexer().current_line = 1;
    diag().info_off = true;
    comp_info("info", "");
    comp_warning("warning", "");
    EXPECT_EQ(diag_text(), "\nline 1: WARNING  warning");
    diag_text().clear();
    // Info is still switched off here, so both switches are on and errors must get through
    // regardless.
    diag().warnings_off = true;
    comp_warning("warning", "");
    comp_error("error", "");
    EXPECT_EQ(diag_text(), "\nline 1: ERROR  error");
}

TEST_F(DiagnosticsTest, FortyFirstErrorEndsTheCompile)
{
    lexer().current_line = 1;
    // Forty errors are tolerated; the next one is counted first, then the abort message is written
    // and the exit routine runs, which the fixture turns into compile_ended.
    for (int i = 0; i < 40; ++i)
        comp_error("error", "");
    EXPECT_THROW(comp_error("error", ""), compile_ended);
    EXPECT_EQ(diag().error_count, 41);
    EXPECT_NE(diag_text().rfind("\nError limit exceeded - aborting"), std::string::npos);
}

TEST_F(DiagnosticsTest, BriefModeHasNoFileLineOrLimit)
{
    diag().brief_mode = true;
    std::snprintf(lexer().source_name, sizeof lexer().source_name, "%s", "a.spl");
    lexer().current_line = 5;
    // 45 passes the limit of 40 that applies outside brief mode, so reaching the end of the loop
    // shows that no abort happened.
    for (int i = 0; i < 45; ++i)
        comp_error("Syntax error", i == 0 ? "x" : "");
    EXPECT_EQ(diag().error_count, 45);
    // rfind with position 0 is a starts-with test. Brief messages follow each other without a
    // newline, and the context x appears without quotes.
    EXPECT_EQ(diag_text().rfind("ERROR  Syntax error - xERROR  Syntax error", 0), 0u);
}

TEST_F(DiagnosticsTest, FatalCountsAndEnds)
{
    lexer().current_line = 7;
    EXPECT_THROW(comp_fatal("Function not implemented", "attach"), compile_ended);
    EXPECT_EQ(diag().error_count, 1);
    // A fatal message raises the error count but does not record its line, so this keeps its
    // initial -1 although the current line is 7.
    EXPECT_EQ(diag().first_error_line, -1);
    EXPECT_EQ(diag_text(), "\nline 7: FATAL  Function not implemented - 'attach'");
}

}  // namespace
}  // namespace quo::testing
