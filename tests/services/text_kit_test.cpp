// The API server's text toolkit: growable texts, the scanner and the
// name=value lists, as tables of texts and what they give.
#include "services/api/kv_list.h"
#include "services/api/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quo {
namespace {

using pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs a list holds, as a caller of kv_list_get reads them.
pairs parsed(const char* text)
{
    // The result of the parse is not checked, so texts that give no pairs can stand in the same
    // table as the others.
    kv_list* list = kv_list_new();
    kv_list_parse(list, text);
    pairs out;
    for (int32_t i = 0; i < list->pairs.count; ++i) {
        const kv_pair* p = static_cast<const kv_pair*>(item_at(&list->pairs, i));
        // The lookup is by name and finds the first match, so with a repeated name both entries
        // would show the first value. The text returned belongs to the caller, hence the free in
        // each turn.
        text_buf* value = kv_list_get(list, p->name.text);
        out.emplace_back(p->name.text, value->text);
        text_buf_free(value);
    }
    kv_list_free(list);
    return out;
}

TEST(KvList, ParsesCommaSeparatedPairs)
{
    // A pair without a name or a value is dropped, and so is what follows a closing quote up to
    // the comma. An unterminated quote swallows the rest, w=2 included. Four quotes in a row come
    // out as one here, though kv_pair_set alone makes two of them.
    const struct {
        const char* text;
        pairs want;
    } table[] = {
        {"a=1, b = two words ,c='x,y'", {{"a", "1"}, {"b", "two words"}, {"c", "x,y"}}},
        {"a=1", {{"a", "1"}}},
        {"a=", {}},
        {"=1", {}},
        {"a", {}},
        {"", {}},
        {"v=\"He said \"\"hi\"\"\"", {{"v", "He said \"hi\""}}},
        {"v=\"unterminated, w=2", {}},
        {"v=a\"\"\"\"b", {{"v", "a\"b"}}},
        {"a=,b=2", {{"b", "2"}}},
        {"a = '' , b=\"\"", {}},
        {" Host=localhost, Port=6800", {{"Host", "localhost"}, {"Port", "6800"}}},
        {"p=\"6800\" junk, q=1", {{"p", "6800"}, {"q", "1"}}},
        // An empty item's comma starts the next name.
        {"a=1,,b=2, c", {{"a", "1"}, {",b", "2"}}},
        {"d='/tmp/x\"y'", {{"d", "/tmp/x\"y"}}},
        {"\tt=\ttab\t", {{"t", "tab"}}},
    };
    for (const auto& t : table) EXPECT_EQ(parsed(t.text), t.want) << t.text;
}

TEST(KvList, GetFindsTheFirstPairWithoutRegardToCase)
{
    kv_list* list = kv_list_new();
    EXPECT_EQ(kv_list_parse(list, "Version=1, version=2, x=3"), 0);
    text_buf* v = kv_list_get(list, "VERSION");
    // ASSERT, because the next line reads through the pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->text, "1");
    text_buf_free(v);
    EXPECT_EQ(kv_list_get(list, "none"), nullptr);
    EXPECT_EQ(kv_list_get(list, ""), nullptr);

    kv_pair* out[2] = {};
    // Each call gives up to the number asked for, moves the cursor on and returns how many it
    // gave: 2 and then 1 of the three pairs. The caller frees them.
    EXPECT_EQ(kv_list_next(list, 2, out), 2);
    EXPECT_STREQ(out[1]->value.text, "2");
    for (kv_pair* p : out) kv_pair_free(p);
    EXPECT_EQ(kv_list_next(list, 2, out), 1);
    // Only out[0] was filled this time; out[1] still points to a pair freed above and must not be
    // freed again.
    kv_pair_free(out[0]);
    kv_list_rewind(list);
    EXPECT_EQ(list->cursor, 0);
    kv_list_clear(list);
    EXPECT_EQ(list->pairs.count, 0);
    kv_list_free(list);
}

TEST(KvPair, SettingHalvesRunsOfOneQuoteCharacter)
{
    // Four equal quotes become two and two become one, but a lone quote stays. Four alternating
    // quotes also shrink to two.
    const struct {
        const char* value;
        const char* stored;
    } table[] = {
        {"a\"\"\"\"b", "a\"\"b"}, {"it''s", "it's"}, {"\"'\"'", "\"'"}, {"x\"y", "x\"y"}, {"plain", "plain"},
    };
    for (const auto& t : table) {
        kv_pair p;
        EXPECT_EQ(kv_pair_set(&p, "n", t.value), 0);
        EXPECT_STREQ(p.value.text, t.stored) << t.value;
        // The pair itself is on the stack, so its two texts are cleared one by one instead of by
        // kv_pair_free.
        text_buf_clear(&p.name);
        text_buf_clear(&p.value);
    }
    kv_pair p;
    EXPECT_EQ(kv_pair_set(&p, "", "x"), 0);
    // An empty value counts as success but stores nothing, not even the name, so name.text is
    // still null afterwards.
    EXPECT_EQ(kv_pair_set(&p, "n", ""), 0);
    EXPECT_EQ(p.name.text, nullptr);
    EXPECT_EQ(kv_pair_set(nullptr, "n", "x"), -1);
    EXPECT_EQ(kv_pair_parse(&p, ""), -1);
    // A pair without a name matches no name here, although compare_nocase takes an empty text as
    // equal.
    EXPECT_EQ(kv_pair_is(&p, "n"), 0);
}

TEST(TextBuf, ComparesWithoutRegardToCaseAndKeepsTheEmptyTextsEdge)
{
    // A result of 0 does not prove two texts equal: an empty or null first text and a null second
    // one give it as well. Bytes compare as unsigned, so \xe9 (233) comes after a (97); as a
    // signed char it would come before.
    const struct {
        const char* a;
        const char* b;
        int result;
    } table[] = {
        {"Version", "version", 0}, {"", "anything", 0}, {nullptr, "x", 0}, {"x", nullptr, 0},
        {"abc", "abd", -1},        {"b", "A", 1},       {"ab", "abc", -1}, {"\xe9", "a", 1},
    };
    for (const auto& t : table) EXPECT_EQ(compare_nocase(t.a, t.b), t.result) << (t.a ? t.a : "null");
}

TEST(TextBuf, DelimitersSubstringsAndBaseNames)
{
    // Both delimiters must be there with something between them: a pair of quotes around nothing
    // gives null, not an empty text.
    const struct {
        const char* text;
        const char* stripped;  // null: none
    } table[] = {{"\"x\"", "x"}, {"\"\"", nullptr}, {"'a b'", nullptr}, {"\"a", nullptr}, {"\"ab\"", "ab"}};
    for (const auto& t : table) {
        text_buf* s = strip_delimiters(t.text, '"', '"');
        if (t.stripped) {
            ASSERT_NE(s, nullptr) << t.text;
            EXPECT_STREQ(s->text, t.stripped);
        } else {
            EXPECT_EQ(s, nullptr) << t.text;
        }
        // For the cases without a result this passes null, which text_buf_free has to accept.
        text_buf_free(s);
    }
    // A length past the end is cut to what is there. A start at the end, as with 5 in "hello",
    // gives null.
    text_buf* sub = text_buf_substring("hello", 1, 99);
    EXPECT_STREQ(sub->text, "ello");
    text_buf_free(sub);
    EXPECT_EQ(text_buf_substring("hello", 5, 1), nullptr);
    EXPECT_EQ(text_buf_substring("", 0, 1), nullptr);
    // The leading blank goes, and the name stops before the subscript.
    text_buf* base = key_base_name(" version[2]");
    EXPECT_STREQ(base->text, "version");
    text_buf_free(base);
}

TEST(TextBuf, GrowsOneCharacterAtATimeAndOwnsItsText)
{
    text_buf* b = text_buf_new(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(text_buf_new(0), nullptr);
    for (char c : std::string("abc")) EXPECT_EQ(text_buf_append_char(b, c), 0);
    EXPECT_STREQ(b->text, "abc");
    // The capacity counts the closing zero: three characters need 4, and the buffer grew from 2 to
    // just that.
    EXPECT_EQ(b->capacity, 4);
    // A zero character is refused, as it would end the text early while the length went on.
    EXPECT_EQ(text_buf_append_char(b, '\0'), -1);
    EXPECT_EQ(text_buf_set(b, "AbC"), 0);
    text_lower(b);
    EXPECT_STREQ(b->text, "abc");
    text_buf* copy = text_buf_copy(b);
    EXPECT_STREQ(copy->text, "abc");
    EXPECT_GE(copy->capacity, b->capacity);
    // Detaching hands the characters over and leaves copy without a text. Adopting then makes b
    // their owner and sets its length, so the test must not free owned itself.
    char* owned = text_buf_detach(copy);
    EXPECT_EQ(copy->text, nullptr);
    EXPECT_EQ(text_buf_adopt(b, owned), 0);
    EXPECT_EQ(b->length, 3);
    EXPECT_EQ(text_buf_assign(0, b, nullptr), 0);
    EXPECT_EQ(b->text, nullptr);
    // A buffer without a text has nothing to copy, and the answer is null, not an empty buffer.
    EXPECT_EQ(text_buf_copy(b), nullptr);
    EXPECT_EQ(text_buf_assign(0, nullptr, "x"), -1);
    text_buf_free(copy);
    text_buf_free(b);
}

TEST(Scanner, MovesMarksAndExtracts)
{
    text_scanner* s = scanner_new("  key = (a(b)c) rest");
    // A new scanner stands before the first character, so peek gives 0 until it has moved.
    EXPECT_EQ(s->position, -1);
    EXPECT_EQ(scanner_peek(s), 0);
    scanner_skip_blanks(s);
    EXPECT_EQ(scanner_peek(s), 'k');
    EXPECT_EQ(scanner_mark(s), 0);
    EXPECT_EQ(scanner_find(s, '('), 1);
    const int32_t open = s->position;
    EXPECT_EQ(scanner_find_close(s, ')'), 1);
    // The search starts on the bracket at 8 and passes the inner pair at 10 and 12, so it stops at
    // 14, which is 8 + 6.
    EXPECT_EQ(s->position, open + 6);
    // The extract runs from the mark to the position, both included, so the closing bracket is
    // part of it.
    text_buf* part = scanner_extract(s);
    EXPECT_STREQ(part->text, "key = (a(b)c)");
    text_buf_free(part);
    // A search that finds nothing leaves the scanner past the last character, where marking and
    // extracting fail but one step back gives the last character.
    EXPECT_EQ(scanner_find(s, '#'), 0);
    EXPECT_EQ(scanner_at_end(s), 1);
    EXPECT_EQ(scanner_in_text(s), 0);
    EXPECT_EQ(scanner_next(s), 0);
    EXPECT_EQ(scanner_mark(s), -1);
    EXPECT_EQ(scanner_extract(s), nullptr);
    EXPECT_EQ(scanner_back(s), 't');
    s->position = 0;
    // Stepping back from the first character returns to the state of a new scanner.
    EXPECT_EQ(scanner_back(s), 0);
    EXPECT_EQ(s->position, -1);
    scanner_free(s);
    EXPECT_EQ(scanner_new(nullptr), nullptr);
}

TEST(Scanner, FindsTheQuoteThatClosesAQuotedText)
{
    // A doubled quote does not close: in 'it''s' the ones at 3 and 4 are passed and the one at 6
    // is found. In "a" "b" the quote at 2 is passed too, since another quoted text follows. A
    // failed search ends one past the text, and an end of -1 means the position is not checked.
    const struct {
        const char* text;
        int found;
        int end;  // the position afterwards
    } table[] = {
        {"'it''s' x", 1, 6},
        {"\"a\" \"b\"", 1, 6},
        {"\"open", 0, 5},
        {"\"a\"\"", 0, 4},
        {"x\"", 0, -1},
    };
    for (const auto& t : table) {
        text_scanner* s = scanner_new(t.text);
        // One step is needed to get from -1 onto the opening quote, where the search has to start.
        scanner_next(s);
        scanner_set_mark(s, 1);
        const int32_t mark = s->mark;
        EXPECT_EQ(scanner_find_quoted(s, t.text[0] == 'x' ? '"' : t.text[0]), t.found) << t.text;
        if (t.end >= 0) {
            EXPECT_EQ(s->position, t.end) << t.text;
        }
        if (t.found) {
            // The mark has to survive a successful search so that the caller can extract from it;
            // after a failed one nothing is asked of it.
            EXPECT_EQ(s->mark, mark) << t.text;
        }
        scanner_free(s);
    }
}

}  // namespace
}  // namespace quo
