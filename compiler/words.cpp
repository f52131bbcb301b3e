// Lookup of the compiler's words in the verb table.
#include "compiler/words.h"

#include "base/verbs.h"

namespace quo {

namespace {

struct word_ref {
    uint32_t word_codes::*member;
    const char* word;
};

const word_ref word_list[] = {
#define QUO_WORD_REF(name, word) {&word_codes::name, word},
    QUO_COMPILER_WORDS(QUO_WORD_REF)
#undef QUO_WORD_REF
};

word_codes make_codes()
{
    word_codes codes;
    for (const word_ref& ref : word_list)
        codes.*ref.member = find_verb(ref.word);
    return codes;
}

}  // namespace

const word_codes& words()
{
    static const word_codes codes = make_codes();
    return codes;
}

const char* missing_compiler_word()
{
    const word_codes& codes = words();
    for (const word_ref& ref : word_list)
        if (codes.*ref.member == 0)
            return ref.word;
    return nullptr;
}

}  // namespace quo
