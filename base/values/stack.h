// The operations stack: the one process-wide stack on which expressions are
// evaluated. Numbers are held as doubles, texts by reference to their bytes
// (a field, a record buffer, the code area or the string work area), never
// copied; the bytes must stay valid until the entry is popped. No stack
// operation allocates.
#pragma once

#include <cstdint>

namespace quo {

inline constexpr int ops_stack_size = 200;

union ops_value {
    double number;
    const char* text;
};

// One entry, as the three parallel arrays hold it.
struct ops_stack_entry {
    ops_value value;
    uint16_t type_word;  // 0x4000 for a number (0x4400 negated), the length for a text
    uint16_t kind;       // kind letter: 'N', 'A', 'S', or the pushed field's kind
};

struct ops_stack {
    int32_t top = -1;  // -1 empty, at most 199
    ops_value values[ops_stack_size];
    uint16_t type_words[ops_stack_size];
    uint16_t kinds[ops_stack_size];
    // Comparison flags added to every text comparison that names neither
    // COLLATE nor ASCII (EXTRACT and SELECT set COLLATE while they test).
    int32_t default_compare_flags = 0;
    // Called for a division by zero; its result, when not 0, becomes the
    // zero-divide setting the caller reports on (see check_zero_divide).
    void (*zero_divide_hook)() = nullptr;
};

// The stack is one record of static storage, reached inline: expressions
// push and pop on it for every operation.
namespace detail {
inline ops_stack operations_stack;
}  // namespace detail
inline ops_stack& stack() { return detail::operations_stack; }
void reset_stack();
inline void empty_stack() { stack().top = -1; }
inline int stack_depth() { return stack().top + 1; }
ops_stack_entry stack_entry(int index);

// Pushing. A numeric type word pushes the stored number as a double with
// type word 0x4000; a text type word pushes the address and its length.
void push_field(const void* data, uint16_t tw, uint16_t kind);
void push_native(const void* data, uint16_t tw, uint16_t kind);
void push_value(const void* data, uint16_t tw, uint16_t kind);
void push_text_or_double(const void* data, uint16_t tw);
void push_number(double value, uint16_t kind = 'N');
void push_text(const char* text, uint16_t length, uint16_t kind = 'A');

// Stores the top into a destination and pops it; the stack must then be
// empty (an entry left behind is the operations-table error).
void pop_to_field(void* dest, uint16_t tw, uint16_t kind);
// A text of n bytes stored into a text field of type word (length) tw as
// pop_to_field stores it: cut to the field, then padded with blanks (NULs
// for kind S) after its own trailing NULs (blanks) are taken off.
void store_text(void* dest, uint16_t tw, uint16_t kind, const char* src, int n);

// Arithmetic on the top two entries (negate_top: the top one).
void add_top();
void subtract_top();
void multiply_top();
void divide_top();
void modulo_top();
void negate_top();

// Comparison of the top two entries by the compare flags (cmp_* of
// base/optable/ops.h); returns the truth 0 or 1.
int compare_top(int flags);
// The outcome (<0, 0, >0) of a comparison of two texts as compare_top
// makes it: the collation, without case or byte by byte as the flags and
// the default compare flags say.
int compare_texts(int flags, const char* a, int alen, const char* b, int blen);

int compare_numbers(double a, double b);  // equal within 2e-8 either way
int compare_values(const ops_value& a, uint16_t tw_a, const ops_value& b, uint16_t tw_b);
int compare_text(const char* a, int alen, const char* b, int blen);
int compare_text_nocase(const char* a, int alen, const char* b, int blen);
int like_match(const char* text, const char* pattern, int tlen, int plen, bool nocase);

// The fatal errors of a malformed operations table.
[[noreturn]] void ops_table_error();
[[noreturn]] void stack_overflow();

// Runs an expression chain of the current program (the executor registers
// itself here, so that the data layer can evaluate conditions and keys).
using chain_runner = int (*)(uint32_t chain);
void set_chain_runner(chain_runner runner);
int run_chain(uint32_t chain);

}  // namespace quo
