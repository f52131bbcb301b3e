// The virtual keys: the numbers by which a keyboard names the key that went
// down, before any character is made of it. translate_key takes them, the
// keyboard macros are stored under them (0x6F + n is Fn), and the windowed
// front end maps its toolkit's keys onto them (one table in frontend/qt).
#pragma once

namespace quo::vk {

inline constexpr int cancel = 0x03;  // Ctrl+Break
inline constexpr int back = 0x08;
inline constexpr int tab = 0x09;
inline constexpr int clear = 0x0C;
inline constexpr int enter = 0x0D;
inline constexpr int shift = 0x10;
inline constexpr int control = 0x11;
inline constexpr int go_end = 0x18;  // the key that asks for the end of a list
inline constexpr int escape = 0x1B;
inline constexpr int space = 0x20;
inline constexpr int prior = 0x21;  // Page Up
inline constexpr int next = 0x22;   // Page Down
inline constexpr int end = 0x23;
inline constexpr int home = 0x24;
inline constexpr int left = 0x25;
inline constexpr int up = 0x26;
inline constexpr int right = 0x27;
inline constexpr int down = 0x28;
inline constexpr int print = 0x2A;
inline constexpr int execute = 0x2B;
inline constexpr int insert = 0x2D;
inline constexpr int del = 0x2E;
inline constexpr int help = 0x2F;
inline constexpr int digit_0 = 0x30;  // '0' to '9'
inline constexpr int letter_a = 0x41; // 'A' to 'Z'
inline constexpr int f1 = 0x70;       // F1 to F24: 0x70 to 0x87
inline constexpr int f16 = 0x7F;
inline constexpr int f24 = 0x87;

constexpr int function(int n) { return f1 + n - 1; }

}  // namespace quo::vk
