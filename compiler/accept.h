// The ACCEPT statement: one accept op (opcode 25) followed in its chain by
// the statements of its ON ERROR clause, and an accept_block that holds
// what the clauses say (base/optable/records.h). The block is built in a
// work record outside the code area while the clauses are compiled, so
// that statement blocks of the clauses can be compiled meanwhile, and is
// saved with the length its clauses raised it to. The same block serves
// the columns of a generated look-up screen and the entry fields made from
// displayed fields of a data grid.
//
// Besides the statement: the search of a unit's accept chain (find_accept)
// for RE-ENTER and REFRESH, and the dictionary validation text of a field,
// which is compiled as further clauses of the ACCEPT.
#pragma once

#include <cstdint>

#include "base/optable/optable.h"

namespace quo {

// One accept_block being built.
struct accept_work {
    uint32_t op = 0;  // its op 25
    uint8_t block[accept_block::size] = {};
    uint32_t length = accept_block::min_size;
    void raise(uint32_t n)
    {
        if (n > length)
            length = n;
    }
};

// Makes a block being built visible to find_accept until it is saved.
class accept_building {
public:
    explicit accept_building(accept_work& a);
    ~accept_building();
    accept_building(const accept_building&) = delete;
    accept_building& operator=(const accept_building&) = delete;
};

// The switches of one ACCEPT, cleared at its start and put back at its end
// (an ACCEPT may stand inside another's blocks).
struct accept_switches {
    bool no_title = false;
    bool blank_when_zero = false;
    bool blank_decimals = false;
    bool help_given = false;  // HELP-SCREEN or ON HELP-KEY
    bool picture_given = false;
};
accept_switches& accept_flags();

void compile_accept();
// The clause loop, for the statement and for dictionary validation text.
void compile_accept_clauses(accept_work& a);
// The checks and defaults after the clauses.
void finish_accept_field(accept_work& a);
// The dictionary validation text of the accepted field, as more clauses.
void compile_dict_validations(accept_work& a);
// ON just read: ERROR or a key; the key's statements.
void compile_accept_on_key(accept_work& a);
// Saves the block in the code area and points the op at it.
void save_accept_block(accept_work& a);
// Links a new accept-kind op into the unit's accept chain: the chain head
// goes to the block's previous-op link and the op becomes the head (not
// after the unit's CONFIRM). The op 25 and its statement mark come first.
uint32_t emit_accept_op(accept_work& a);

// An expression that must suit a field (numeric for a numeric field, text
// for a text one; else message mismatch_message); its chain, or 0 when it
// did not compile (message failed_message when not 0).
uint32_t compile_field_value(uint32_t field, int mismatch_message, int failed_message = 0);
// A condition into a chain of its own; message 23 when it mixes numeric and
// text operands. 0, or -1 when it did not compile.
int compile_condition_chain(uint32_t& chain);

// The statements of a clause's block into a chain of their own, up to END
// or end_word (else the error missing), with the accept chain's head set
// to head while they are compiled; the chain.
uint32_t compile_clause_block(uint32_t open_word, uint32_t end_word, uint32_t head, const char* missing);

// True while a field's dictionary validation text is being compiled.
bool in_dict_validations();

// The newest accept-kind op at or before start whose field and object
// prefix match (field 0: the newest at all); 0 when none. With
// include_hidden a READ-ONLY or display-made entry counts; a SUPPRESSed one
// never does.
uint32_t find_accept(uint32_t start, uint32_t field, uint32_t object, bool include_hidden);
// A displayed field of a data-grid row that becomes a display-only entry
// field: 0 after its accept op was emitted, -1 when it stays a display item.
int accept_from_display(const uint8_t* display_item);

// The ACCEPT state of a compilation, cleared when a program starts.
void reset_accept_state();

}  // namespace quo
