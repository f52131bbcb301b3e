// The keyed text scrambler and the derivation of database passwords.
//
// scramble_text is a pin-wheel scrambler: six key wheels of 26, 25, 23, 21,
// 19 and 17 positions filled from a bit table, and 27 lug masks chosen by
// the key. For each character the wheels give a value r that depends only
// on the key and the position; the character c becomes r - c - a constant,
// which is its own inverse, so one routine scrambles and unscrambles.
// Blanks, tabs and newlines stay where they are.
//
// derive_db_password builds the 10-character password of a database login
// from the login name and a 15-bit number; the number can be read back from
// three of its characters, so a password can be checked without storing it.
//
// The tables and constants of both are a key of the site: they come from
// the site key file (site_key_path, readable by its owner only), and where
// that file does not exist from the built-in defaults below. Every program
// that shares scrambled files or derived passwords must use the same key.
// Nothing here writes a key, a password or a scrambled text to any log.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quo {

// The key of the scrambler and of the password derivation.
struct scrambler_key {
    std::array<uint8_t, 64> bit_table{};     // read 7 bits per byte, low bit first
    std::array<uint16_t, 28> lug_table{};    // the masks the key chooses from
    std::array<uint8_t, 2> lead{};           // first two bytes of the key buffer
    uint8_t char_constant = 0;               // subtracted in the character mapping
    std::array<char, 63> alphabet{};         // 62 letters and digits, in the key's order
    uint16_t mix_start = 0;                  // first position counter of the name fill
    uint16_t mix_addend = 0;                 // addend of the fifth check value
    uint16_t number_offset = 0;              // alphabet offset of the number-carrying groups
    uint16_t time_step = 0;                  // step of make_time_number's counter
    uint16_t db_number = 0;                  // 15-bit number of the system's own logins
    char db_letter = 'Q';                    // capital letter before a derived login password
    char number_lead = 'K';                  // scramble_with_number: letter before the number
    char number_trail = 'W';                 // and after it
    std::string vmt_word;                    // added to a scrambled customisation file's key
};

// The key in force: loaded from the site key file on first use, else the
// defaults. The file, when present, must be a regular file that only its
// owner can read or write (mode 0600 or 0400); one that others can read is
// refused (a warning without its contents) and the defaults are used.
const scrambler_key& site_key();
// The built-in defaults.
const scrambler_key& default_site_key();
// <install lib>/quokey.
std::string site_key_path();
// Reads a key file: NAME=value lines (bits=hex bytes, lugs=hex words
// separated by ',', lead=two hex bytes, alphabet=62 characters, and the
// decimal numbers char_constant, mix_start, mix_addend, number_offset,
// time_step, db_number; db_letter, number_lead and number_trail one
// character each; vmt_word up to 60 characters). Names not given keep the defaults. 0, or -1 when the
// file cannot be read, is not private to its owner or holds a bad line.
int load_site_key(const std::string& path, scrambler_key& out);
// Replaces the key in force (tests, and the administration tool that
// writes a new key file); reset_site_key forgets it so that the next use
// loads the file again.
void set_site_key(const scrambler_key& key);
void reset_site_key();

// Scrambler state, rebuilt by every call.
struct scrambler_state {
    uint8_t key_buffer[130] = {};
    uint16_t wheels[6][26] = {};
    int wheel_pos[6] = {};
    int bit_pos = 0;
    uint16_t lugs[27] = {};
};

inline constexpr int wheel_lengths[6] = {26, 25, 23, 21, 19, 17};

// The next bit of the key's bit table (wrapping at its end).
int next_key_bit(scrambler_state& s);
// Fills one wheel of length positions, each the next bit shifted to bit_number.
void fill_key_wheel(scrambler_state& s, uint16_t* wheel, int length, int bit_number);

// Writes the scrambled text (same length) to out, terminated; returns the
// terminator's address. out may be text itself.
char* scramble_text(const char* key, const char* text, char* out);
// The same for len bytes, which may hold a NUL; out is not terminated.
// Returns the address after the last byte written.
char* scramble_bytes(const char* key, const char* text, size_t len, char* out);
// scramble_text with the key: number_lead, the number in decimal, in
// hexadecimal, number_trail.
char* scramble_with_number(uint16_t number, const char* text, char* out);

// The 10-character password for a login name and a 15-bit number, in a
// static buffer. A name of 14 characters or more uses its first 14.
const char* derive_db_password(const char* name, uint16_t number);
// Reads the number back from the password and compares the password with
// the one derived for the name: true only when they are equal.
bool check_db_password(const char* name, const char* password);
// A 15-bit number from the current time and a running counter.
uint16_t make_time_number();

}  // namespace quo
