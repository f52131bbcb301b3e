// Checking and expanding picture texts.
#include "base/pictures.h"

#include <cstring>

namespace quo {

namespace {

picture_state state;

// Classes of picture characters; the mix decides the type word.
enum : unsigned {
    class_digit = 0x01,
    class_editing = 0x02,
    class_date = 0x04,
    class_time = 0x08,
    class_text = 0x10,
};

// Date and time elements, each allowed once.
enum : unsigned {
    element_day = 0x01,
    element_month = 0x02,
    element_year = 0x04,
    element_hour = 0x08,
    element_minutes = 0x10,
    element_seconds = 0x20,
    element_ampm = 0x40,
};

// Counts integer digits and decimals together: "9(10).9(8)" has 18 and passes, "9(10).9(9)" has 19
// and finish() refuses it.
constexpr int max_picture_digit_count = 18;
constexpr int max_text_picture = 1024;

bool is_currency_char(unsigned char c) { return c == '$' || c == 0x9C || c == 0xA3; }

// A picture is a date or time picture when it holds one of the two-letter
// elements; its separators are then plain characters.
bool has_date_or_time_element(std::string_view t)
{
    static constexpr std::string_view elements[] = {"dd", "mm", "yy", "hh", "ss", "am", "pm"};
    // A match anywhere in the text is enough, so the whole picture changes mode even when the
    // element comes last, as in "-hh".
    for (std::string_view e : elements)
        if (t.find(e) != std::string_view::npos) return true;
    return false;
}

class picture_compiler {
public:
    picture_compiler(std::string_view text, picture& out)
        : text_(text), out_(out), date_mode_(has_date_or_time_element(text))
    {
    }

    // Each take_one() moves pos_ on by at least one character, so the loop ends. On -1 the output
    // picture may be half filled and must not be used.
    int run()
    {
        while (pos_ < text_.size())
            if (!take_one()) return -1;
        return finish();
    }

private:
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // Takes the letters s when the text goes on with them.
    bool take(std::string_view s)
    {
        // Callers have already consumed the first letter, so s is the rest of the element: for
        // "mmm" the scan stands after one 'm' and asks for "mm".
        if (text_.substr(pos_, s.size()) != s) return false;
        pos_ += s.size();
        return true;
    }

    // A repeat count "(n)" at the scan position, n from 1; 1 when there is
    // none; 0 for a malformed one.
    long repeat_count()
    {
        if (peek() != '(') return 1;
        size_t p = pos_ + 1;
        long n = 0;
        while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
            // Further digits are dropped once n reaches 100000, so a long count cannot overflow:
            // "(1234567)" reads as 123456, still far above every limit checked later.
            if (n < 100000) n = n * 10 + (text_[p] - '0');
            ++p;
        }
        // Refuses "()", "(0)" and an unclosed "(3". pos_ moves only after a well-formed count.
        if (p == pos_ + 1 || p >= text_.size() || text_[p] != ')' || n == 0) return 0;
        pos_ = p + 1;
        return n;
    }

    bool emit(char c, long n, int width_each)
    {
        // The check comes before the write and leaves the last byte of text for the terminator
        // that finish() adds.
        if (length_ + n > picture_capacity) return false;
        std::memset(out_.text + length_, c, size_t(n));
        length_ += int(n);
        width_ += n * width_each;
        return true;
    }

    void count_digits(long n)
    {
        if (point_) decimals_ += n;
        else int_digits_ += n;
    }

    bool element(unsigned bit, unsigned cls, char c, int width)
    {
        // Both spellings of an element share one bit, so "mm" with "mmm", or "yy" with "yyyy", is
        // refused like a plain repeat.
        if (elements_ & bit) return false;
        elements_ |= bit;
        classes_ |= cls;
        after_time_ = cls == class_time;
        return emit(c, 1, width);
    }

    // A floating run of '$' or of signs: the first character of the picture
    // of its kind is the position of the sign, every further one a digit.
    void floating(bool& seen, long n)
    {
        // For "$$$9" the three '$' add 0, 1 and 1 and the '9' adds 1: three integer digits in four
        // positions. "$(3)9" comes to the same through n - 1.
        count_digits(seen ? n : n - 1);
        seen = true;
    }

    bool take_one()
    {
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        const bool first = pos_ == 0;
        ++pos_;
        // strchr also matches the terminator, hence the test for c != 0. Leaving here keeps
        // classes_ and after_time_ as they were: in "hh:mm" the ':' neither makes the picture an
        // edited number nor stops "mm" from being minutes.
        if (date_mode_ && c != 0 && std::strchr(" ,/:b-.", c)) {
            const long n = c == '.' ? 1 : repeat_count();
            return n > 0 && emit(char(c), n, 1);
        }
        if (c != 'm') after_time_ = false;  // minutes only right after a time element
        if (is_currency_char(c)) {
            const long n = repeat_count();
            if (n == 0) return false;
            classes_ |= class_editing;
            floating(currency_seen_, n);
            return emit('$', n, 1);
        }
        switch (c) {
        case '9':
        case 'z':
        case '*': {
            const long n = repeat_count();
            if (n == 0) return false;
            classes_ |= c == '9' ? class_digit : class_digit | class_editing;
            count_digits(n);
            return emit(char(c), n, 1);
        }
        case '-':
        case 's': {
            // A pair of 's' is seconds wherever it stands, so a floating sign is written with '-'
            // or with a count, as in "s(3)".
            if (c == 's' && take("s")) return element(element_seconds, class_time, 'S', 2);
            const long n = repeat_count();
            if (n == 0) return false;
            // A single leading sign keeps a picture plain; a run edits.
            const bool run = n > 1 || peek() == '-' || peek() == 's';
            classes_ |= first && !run ? class_digit : class_editing;
            signed_ = true;
            floating(sign_seen_, n);
            return emit('-', n, 1);
        }
        case '(':
            // Elsewhere a '(' can only open a repeat count, which repeat_count() has consumed by
            // now.
            if (!first) return false;
            classes_ |= class_editing;
            signed_ = bracket_ = true;
            return emit('(', 1, 1);
        case ')':
            if (!bracket_) return false;
            classes_ |= class_editing;
            return emit(')', 1, 1);
        case 'c':
            if (!take("r")) return false;
            classes_ |= class_editing;
            signed_ = true;
            return emit('c', 1, 2);
        case 'd':
            if (take("d")) return element(element_day, class_date, 'D', 2);
            if (!take("r")) return false;
            classes_ |= class_editing;
            // The expanded 'd' is two positions wide, and the flag in the picture keeps the
            // spelling for the reading of typed numbers.
            signed_ = out_.dr = true;
            return emit('d', 1, 2);
        case '.':
        case 'v':
        case 't':
            if (point_) return false;
            point_ = true;
            classes_ |= class_digit;
            return emit(c == 't' ? 't' : '.', 1, 1);
        case ',':
        case 'b':
        case '%':
        case '/':
        case ':':
        case ' ': {
            const long n = repeat_count();
            if (n == 0) return false;
            classes_ |= class_editing;
            return emit(char(c), n, 1);
        }
        case 'm':
            // The longest spelling goes first; trying "mm" before it would leave a stray 'm' that
            // fails.
            if (take("mm")) return element(element_month, class_date, 'm', 3);
            if (!take("m")) return false;
            // Once the minutes are taken, another "mm" is the month: "hh:mm mm" expands to "H:I
            // M".
            if (after_time_ && !(elements_ & element_minutes)) return element(element_minutes, class_time, 'I', 2);
            return element(element_month, class_date, 'M', 2);
        case 'y':
            // With "yy" tried first, "yyyy" would be two years and fail as a duplicate.
            if (take("yyy")) return element(element_year, class_date, 'y', 4);
            if (!take("y")) return false;
            return element(element_year, class_date, 'Y', 2);
        case 'h':
            if (!take("h")) return false;
            has_hours_ = true;
            return element(element_hour, class_time, 'H', 2);
        case 'a':
        case 'p':
            if (!take("m")) return false;
            has_ampm_ = true;
            return element(element_ampm, class_time, 'P', 2);
        case 'x': {
            const long n = repeat_count();
            if (n == 0) return false;
            classes_ |= class_text;
            // Only the width grows, so picture_capacity does not limit a text picture such as
            // "x(200)".
            width_ += n;
            return true;
        }
        default:
            return false;
        }
    }

    int finish()
    {
        out_.text[length_] = '\0';
        // Done after the scan because AM/PM may stand before or after the hours: "hh:mm am"
        // becomes "h:I P", eight positions wide.
        if (has_ampm_ && has_hours_)
            for (int i = 0; i < length_; ++i)
                if (out_.text[i] == 'H') out_.text[i] = 'h';

        // The mix of classes must fit one kind of value. Digits with a date element, or 'x' with
        // anything of another class, fall through to -1.
        if (classes_ != 0 && (classes_ & ~(class_digit | class_editing)) == 0) {
            if (int_digits_ + decimals_ > max_picture_digit_count) return -1;
            out_.type = make_type_word(tw_text_digits, int(int_digits_), int(decimals_), signed_);
        } else if (classes_ == class_date) {
            out_.type = date_picture_type;
        } else if (classes_ != 0 && (classes_ & ~(class_date | class_time)) == 0) {
            out_.type = time_picture_type;
        } else if (classes_ == class_text) {
            if (width_ > max_text_picture) return -1;
            // A text picture of exactly 1024 is stored as 1023; the length itself is the type
            // word.
            if (width_ == max_text_picture) width_ = max_text_picture - 1;
            out_.type = uint16_t(width_);
        } else {
            return -1;
        }
        // The narrowing loses nothing: a text is below 1024 here, and other pictures have at most
        // 49 characters of up to 4 positions.
        out_.width = uint16_t(width_);
        return classes_ == class_digit || classes_ == class_text ? 0 : 1;
    }

    // A view, not a copy: the caller's text must outlive the compiler.
    std::string_view text_;
    picture& out_;
    const bool date_mode_;
    size_t pos_ = 0;
    int length_ = 0;
    long width_ = 0;
    unsigned classes_ = 0;
    unsigned elements_ = 0;
    long int_digits_ = 0;
    long decimals_ = 0;
    bool point_ = false;
    bool signed_ = false;
    bool bracket_ = false;
    bool currency_seen_ = false;
    bool sign_seen_ = false;
    bool after_time_ = false;
    bool has_hours_ = false;
    bool has_ampm_ = false;
};

}  // namespace

picture_state& pictures() { return state; }

void reset_picture_state() { state = picture_state(); }

int compile_picture(std::string_view text)
{
    // Compiled into a local first, so a bad picture leaves the last good one in the shared state
    // untouched.
    picture compiled;
    const int result = picture_compiler(text, compiled).run();
    if (result >= 0) state.compiled = compiled;
    return result;
}

}  // namespace quo
