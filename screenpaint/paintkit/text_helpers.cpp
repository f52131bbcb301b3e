/*
 * Writes numbers as decimal text into buffers that the caller owns and sizes; both bracketed forms
 * build on the one digit writer.
 */
#include "screenpaint/paintkit/text_helpers.h"

namespace quo {

int uint_to_text(unsigned n, char* out)
{
    char digits[12];
    int k = 0;
    // The loop body runs once even for 0, which gives "0"; digits come lowest first, hence the
    // reversed copy.
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = 0; i < k; ++i) out[i] = digits[k - 1 - i];
    out[k] = 0;
    return k;
}

int subscript_text(int occurrence, char* out)
{
    if (occurrence < 0) {
        out[0] = 0;
        return 0;
    }
    int n = 0;
    out[n++] = '[';
    if (occurrence > 0) n += uint_to_text(unsigned(occurrence), out + n);
    out[n++] = ']';
    out[n] = 0;
    return n;
}

void put_paren_number(int n, char*& p)
{
    if (n <= 0) {
        *p = 0;
        return;
    }
    *p++ = '(';
    p += uint_to_text(unsigned(n), p);
    *p++ = ')';
    *p = 0;
}

}  // namespace quo
