// Texts between the system and Qt. Inside the system a text is single-byte
// ISO-8859-1; Qt speaks Unicode. Every conversion goes through the one
// converter of platform/charset.h, so every byte 1-255 comes back as it went.
#pragma once

#include <QString>
#include <string>

#include "platform/charset.h"

namespace quo {

inline QString to_qt(const std::string& text) { return QString::fromUtf8(platform::latin1_to_utf8(text)); }
inline QString to_qt(const char* text) { return text ? to_qt(std::string(text)) : QString(); }
inline std::string from_qt(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return platform::utf8_to_latin1(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace quo
