/*
 * Maps opcodes to statement words through a short table and ends the run with a report built from
 * the word, or from the opcode number when the table lacks it.
 */
#include "engine/unbuilt.h"

#include "base/fatal.h"
#include "base/optable/ops.h"
#include "engine/code.h"

namespace quo {

namespace {

struct unbuilt_entry {
    unsigned opcode;
    const char* word;
};

const unbuilt_entry unbuilt[] = {
    // Carried out by the area that registers its hook.
    {op_extract, "EXTRACT"},
    {op_select, "SELECT"},
    {op_command, "COMMAND"},
    {op_call, "CALL"},
    {op_query, "QUERY"},
};

}  // namespace

const char* unbuilt_statement_name(unsigned opcode)
{
    for (const unbuilt_entry& e : unbuilt)
        if (e.opcode == opcode) return e.word;
    return nullptr;
}

void report_unbuilt_statement(uint32_t op)
{
    const unsigned opcode = opcode_at(op);
    const char* word = unbuilt_statement_name(opcode);
    if (word) misc_error("Statement not implemented: %s", word);
    // Reached just for an opcode without a word, since misc_error does not return.
    misc_error("Statement not implemented: op %u", opcode);
}

}  // namespace quo
