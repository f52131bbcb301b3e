// The order of the verb table. It lives apart from base/verbs.h so that the
// program that builds the table from base/verbs.def checks the same order the
// lookup relies on, without needing the table it is about to build.
#pragma once

namespace quo {

// Compare a word as the source writes it with a word of the table: 0 when
// they are the same word, else the sign of their difference.
//
// A '-' in the word (not its first character) is passed over, so that a
// hyphen may stand for an underscore; an '_' on either side that the other
// does not have is passed over too, so end-if, endif and end_if all equal
// end_if. An underscore passed over in the word only is remembered: when both
// texts then end together the word counts as smaller, so end__if is no
// spelling of end_if.
inline int compare_verb(const char* word, const char* name)
{
    const char* w = word;
    const char* n = name;
    bool extra_underscore = false;
    for (;;) {
        if (*w == *n) {
            if (*w == '\0') break;
            ++w;
            ++n;
        } else if (*w == '-' && w != word) {
            ++w;
        } else if (*w == '_') {
            extra_underscore = true;
            ++w;
        } else if (*n == '_') {
            ++n;
        } else {
            break;
        }
    }
    if (*w == '\0' && *n == '\0') return extra_underscore ? -1 : 0;
    return static_cast<unsigned char>(*w) - static_cast<unsigned char>(*n);
}

}  // namespace quo
