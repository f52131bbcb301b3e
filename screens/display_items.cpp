// Item records as shown, the evaluation hook of shown values and text
// operands.
#include "screens/display_items.h"

#include <cctype>
#include <cstring>
#include <map>
#include <utility>

#include "base/optable/optable.h"
#include "base/pictures.h"
#include "base/values/stack.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/text_items.h"

namespace quo {

namespace {

using D = display_record;

display_item_state g_items;

// Literal pictures compiled once per program's code area.
std::map<std::pair<const uint8_t*, uint32_t>, std::string>& picture_cache()
{
    static std::map<std::pair<const uint8_t*, uint32_t>, std::string> cache;
    return cache;
}

}  // namespace

std::string expanded_picture(const std::string& text, uint16_t& type_word, uint16_t& width)
{
    if (compile_picture(text) < 0)
        return "";
    type_word = pictures().compiled.type;
    width = pictures().compiled.width;
    return pictures().compiled.text;
}

display_item_state& display_items() { return g_items; }
void reset_display_item_state() { g_items = display_item_state{}; }

void note_eval_error() { pictures().overflow = true; }

void custom_display_record(uint32_t record, bool print, display_item_view& out)
{
    const uint8_t* rec = code_at(record, D::short_size);
    uint32_t length = print ? D::print_size : (u16_at(rec, D::attributes) & D::attr_long) ? D::long_size : D::short_size;
    rec = code_at(record, length);
    out = display_item_view{};
    out.record = rec;
    out.length = length;
    out.entry = (!print && g_items.find_item_custom) ? g_items.find_item_custom(record) : nullptr;
    const uint32_t picture = u24_at(rec, D::picture);
    auto take_copy = [&] {
        if (out.record != out.copy) {
            std::memcpy(out.copy, rec, length);
            out.record = out.copy;
        }
    };
    std::string picture_text;
    bool from_expression = false;
    if (out.entry) {
        take_copy();
        if (out.entry->row)
            set_u24(out.copy, D::row, out.entry->row);
        if (out.entry->column)
            set_u24(out.copy, D::column, out.entry->column);
        if (out.entry->scale > 0) {
            set_u16(out.copy, D::attributes, u16_at(out.copy, D::attributes) | D::attr_long);
            set_u24(out.copy, D::scale, uint32_t(out.entry->scale));
        }
        if (out.entry->fg || out.entry->bg) {
            set_u16(out.copy, D::attributes, u16_at(out.copy, D::attributes) | D::attr_long);
            set_u24(out.copy, D::colour_fg, out.entry->fg);
            set_u24(out.copy, D::colour_bg, out.entry->bg);
        }
        if (!out.entry->picture.empty()) {
            picture_text = out.entry->picture;
            from_expression = true;
        }
    }
    if (!from_expression && (picture & operand_expr_bit)) {
        take_copy();
        picture_text = eval_text(picture & operand_value_mask, 200);
        while (!picture_text.empty() && picture_text.back() == ' ')
            picture_text.pop_back();
        for (char& c : picture_text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        from_expression = true;
    }
    const uint16_t item_type = u16_at(out.record, D::type_word);
    if (from_expression) {
        uint16_t type = 0, width = 0;
        std::string expanded = picture_text.empty() ? "" : expanded_picture(picture_text, type, width);
        if (!expanded.empty() && bool(type & tw_numeric) == bool(item_type & tw_numeric)) {
            set_u16(out.copy, D::type_word, type);
            out.copy[D::width] = static_cast<uint8_t>(width > 255 ? 0 : width);
            out.picture = expanded;
            out.numeric_picture = type & tw_numeric;
        }
        return;
    }
    if (picture) {
        out.picture = expanded_literal_picture(picture);
        out.numeric_picture = !out.picture.empty();
    }
}

const std::string& expanded_literal_picture(uint32_t text)
{
    auto key = std::make_pair(rs().code, text);
    auto it = picture_cache().find(key);
    if (it == picture_cache().end()) {
        uint16_t type = 0, width = 0;
        it = picture_cache().emplace(key, expanded_picture(code_text(text), type, width)).first;
    }
    return it->second;
}

std::string get_text_operand(uint32_t operand, int width)
{
    std::string text;
    if (operand) {
        const uint8_t* op = op_at(operand);
        const unsigned opcode = op[op_record::opcode];
        if (u24_at(op, op_record::next) == 0 && opcode == op_push_text_item) {
            int length = 0;
            const char* t = get_text_item(u16_at(op, op_args::text_item::item), &length);
            text.assign(t, size_t(length));
        } else if (u24_at(op, op_record::next) == 0 && opcode == op_push_literal &&
                   !(u16_at(op, op_args::push_literal::type_word) & tw_numeric)) {
            uint16_t length = u16_at(op, op_args::push_literal::type_word);
            text.assign(reinterpret_cast<const char*>(code_at(u24_at(op, op_args::push_literal::value), length)),
                        length);
        } else {
            empty_stack();
            execute_ops(operand);
            if (stack().top >= 0 && !is_numeric_type(stack().type_words[stack().top]))
                text.assign(stack().values[stack().top].text, stack().type_words[stack().top]);
            empty_stack();
        }
    }
    if (text.size() > 511)
        text.resize(511);
    if (width <= 0)
        return text;
    width = std::min(width, 511);
    std::string out;
    int visible = 0;
    for (size_t i = 0; i < text.size() && out.size() < 511; ++i) {
        out += text[i];
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != ' ')
            out += text[++i];
        ++visible;
    }
    while (visible < width && out.size() < 511) {
        out += ' ';
        ++visible;
    }
    return out;
}

}  // namespace quo
