// The first values of the global fields in the data area the compiler
// writes: each field's empty value at its working place, and copied into
// the other records that hold the field when it is not all zero bytes.
#include <cstring>
#include <string>

#include "compile_fixture.h"
#include "base/values/storage.h"
#include "compiler/joined_fields.h"

namespace quo::testing {
namespace {

class JoinedFieldsTest : public CompileTest {
protected:
    uint32_t last_ = 0;

    // A global field; value 0 leaves it without a value place.
    uint32_t field(uint16_t tw, char letter, uint32_t value, int16_t origin = op_field::origin_program,
                   uint16_t occurs = 1)
    {
        const uint32_t f = alloc_code(op_field::size);
        uint8_t* r = code_at(f);
        set_u16(r, op_field::type_word, tw);
        set_u16(r, op_field::occurs, occurs);
        set_u16(r, op_field::element_size, uint16_t(type_length(tw)));
        set_u8(r, op_field::type_letter, uint8_t(letter));
        set_u16(r, op_field::origin, uint16_t(origin));
        set_u24(r, op_field::value, value);
        if (last_)
            set_u24(code_at(last_), op_field::next, f);
        else
            set_u24(code_at(0), op_table_header::first_field, f);
        last_ = f;
        return f;
    }
    // An object whose record buffer is size bytes of the data area.
    uint32_t object(uint32_t size)
    {
        const uint32_t o = alloc_code(op_object::size);
        set_u24(code_at(o), op_object::record, alloc_data(size));
        set_u16(code_at(o), op_object::flags, op_object::flag_no_field_joins);
        return o;
    }
    // The field held by the object's record at offset: the newest link first.
    void hold(uint32_t f, uint32_t o, uint16_t offset)
    {
        const uint32_t l = alloc_code(op_obj_field::size);
        set_u24(code_at(l), op_obj_field::object, o);
        set_u24(code_at(l), op_obj_field::field, f);
        set_u16(code_at(l), op_obj_field::offset, offset);
        set_u24(code_at(l), op_obj_field::next_of_field, u24_at(code_at(f), op_field::first_link));
        set_u24(code_at(f), op_field::first_link, l);
    }
    std::string bytes(uint32_t place, size_t n) { return std::string(reinterpret_cast<char*>(data_at(place)), n); }
};

TEST_F(JoinedFieldsTest, FieldsStartWithTheirEmptyValues)
{
    alloc_code(op_table_header::size);
    alloc_data(2);
    const uint32_t text = alloc_data(3), zoned = alloc_data(5), number = alloc_data(4), floating = alloc_data(8);
    const uint32_t list = alloc_data(6);
    field(3, 'A', text);
    field(make_type_word(tw_text_digits, 5, 0), 'Z', zoned);
    field(make_type_word(tw_integer, 5, 0), 'N', number);
    field(make_type_word(tw_float, 10, 2), 'F', floating);
    field(2, 'A', list, op_field::origin_program, 3);
    // A dictionary field that only two records hold: the first object's
    // place is its working place, and its blanks go to the second.
    const uint32_t first = object(10), second = object(10);
    const uint32_t shared = field(4, 'A', 0, 0);
    hold(shared, first, 2);
    hold(shared, second, 6);
    // A field with a place of its own, held by a record too; a number held
    // the same way keeps its zero bytes.
    const uint32_t own = alloc_data(2);
    hold(field(2, 'A', own), second, 0);
    hold(field(make_type_word(tw_integer, 2, 0), 'N', 0, 0), first, 8);

    place_joined_fields();
    EXPECT_EQ(bytes(text, 3), "   ");
    EXPECT_EQ(bytes(zoned, 5), "00000");
    EXPECT_EQ(bytes(number, 4), std::string(4, '\0'));
    EXPECT_EQ(bytes(floating, 8), std::string(8, '\0'));
    EXPECT_EQ(bytes(list, 6), "      ");
    const uint32_t r1 = u24_at(code_at(first), op_object::record), r2 = u24_at(code_at(second), op_object::record);
    EXPECT_EQ(bytes(r1, 10), std::string(2, '\0') + "    " + std::string(4, '\0'));
    EXPECT_EQ(bytes(r2, 10), "  " + std::string(4, '\0') + "    ");
    EXPECT_EQ(bytes(own, 2), "  ");
}

}  // namespace
}  // namespace quo::testing
