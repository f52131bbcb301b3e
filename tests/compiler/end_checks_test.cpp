// The end of a program: global fields get their working places and their
// empty values, also in every other record that holds them.
#include <cstring>

#include "compile_fixture.h"
#include "compiler/joined_fields.h"

namespace quo::testing {
namespace {

class EndChecks : public CompileTest {
protected:
    uint32_t global(const char* name) const
    {
        for (uint32_t f = u24_at(code(), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next))
            if (!std::strcmp(reinterpret_cast<const char*>(code_at(u24_at(code_at(f), op_field::name))), name))
                return f;
        return 0;
    }
    std::string bytes_at(uint32_t place, size_t n) const
    {
        return std::string(reinterpret_cast<const char*>(data_at(place)), n);
    }

    // Records made by hand: an object with a record buffer, a field of the
    // dictionary (origin 0), and the link of the field into a record.
    uint32_t object(uint16_t flags)
    {
        uint32_t o = alloc_code(op_object::size);
        set_u24(code_at(o), op_object::record, alloc_data(16));
        set_u16(code_at(o), op_object::flags, flags);
        return o;
    }
    uint32_t dictionary_field(const char* name)
    {
        uint32_t f = alloc_code(op_field::size);
        set_u24(code_at(f), op_field::name, save_string(name));
        set_u16(code_at(f), op_field::type_word, 6);
        set_u16(code_at(f), op_field::element_size, 6);
        set_u16(code_at(f), op_field::occurs, 1);
        code_at(f)[op_field::type_letter] = 'A';
        set_u24(code_at(f), op_field::next, u24_at(code_at(0), op_table_header::first_field));
        set_u24(code_at(0), op_table_header::first_field, f);
        return f;
    }
    // The newest link comes first in the field's list.
    void hold(uint32_t field, uint32_t obj, uint16_t offset)
    {
        uint32_t l = alloc_code(op_obj_field::size);
        set_u24(code_at(l), op_obj_field::object, obj);
        set_u24(code_at(l), op_obj_field::field, field);
        set_u16(code_at(l), op_obj_field::offset, offset);
        set_u24(code_at(l), op_obj_field::next_of_field, u24_at(code_at(field), op_field::first_link));
        set_u24(code_at(field), op_field::first_link, l);
    }
    uint32_t record_of(uint32_t obj) const { return u24_at(code_at(obj), op_object::record); }
};

TEST_F(EndChecks, GlobalFieldsStartEmpty)
{
    ASSERT_TRUE(compile("define label1 pic x(5)\ndefine amount pic 9(3)\ndefine spare pic x(2)\n"
                        "procedure main\nset label1 = 'a'\nset amount = 1\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    EXPECT_EQ(bytes_at(u24_at(code_at(global("label1")), op_field::value), 5), "     ");
    uint32_t count = global("amount");
    EXPECT_EQ(bytes_at(u24_at(code_at(count), op_field::value), u16_at(code_at(count), op_field::element_size)),
              std::string(u16_at(code_at(count), op_field::element_size), '\0'));
    // Defined, never used: noted, and no storage.
    EXPECT_NE(diag_text().find("INFO  Defined field not referenced - 'spare'"), std::string::npos) << diag_text();
    EXPECT_EQ(u24_at(code_at(global("spare")), op_field::value), 0u);
}

TEST_F(EndChecks, AFieldOfNoFieldJoinsRecordsWorksInTheFirstOfThem)
{
    begin_program();
    uint32_t first = object(op_object::flag_no_field_joins);
    uint32_t second = object(op_object::flag_no_field_joins);
    uint32_t code = dictionary_field("code");
    hold(code, first, 2);
    hold(code, second, 4);
    uint32_t loose = dictionary_field("loose");
    place_joined_fields();
    EXPECT_EQ(u24_at(code_at(code), op_field::value), record_of(first) + 2) << "a use without prefix works there";
    EXPECT_EQ(bytes_at(record_of(first), 16), std::string(2, '\0') + "      " + std::string(8, '\0'));
    EXPECT_EQ(bytes_at(record_of(second), 16), std::string(4, '\0') + "      " + std::string(6, '\0'));
    // A dictionary field that no record holds gets a place of its own.
    EXPECT_NE(diag_text().find("WARNING  Field not contained in any objects referenced - 'loose'"), std::string::npos)
        << diag_text();
    uint32_t place = u24_at(code_at(loose), op_field::value);
    ASSERT_NE(place, 0u);
    EXPECT_EQ(bytes_at(place, 6), "      ");
}

TEST_F(EndChecks, AFieldOfAJoiningRecordCopiesItsEmptyValueIntoTheOthers)
{
    begin_program();
    uint32_t joined = object(0);
    uint32_t own = object(op_object::flag_no_field_joins);
    uint32_t code = dictionary_field("code");
    hold(code, own, 0);
    hold(code, joined, 8);
    set_u24(code_at(code), op_field::value, record_of(joined) + 8);
    place_joined_fields();
    EXPECT_EQ(bytes_at(record_of(joined) + 8, 6), "      ");
    EXPECT_EQ(bytes_at(record_of(own), 6), "      ");
    // Without a place, a joining record is a fault of the compiler.
    set_u24(code_at(code), op_field::value, 0);
    EXPECT_THROW(place_joined_fields(), compile_ended);
    EXPECT_NE(diag_text().find("FATAL  Internal error, no data for joined field - 'code'"), std::string::npos)
        << diag_text();
}

}  // namespace
}  // namespace quo::testing
