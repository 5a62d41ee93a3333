// Small text helpers of the front end: ASCII case changes (other bytes, UTF-8 included, stay as they are).
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

inline std::string LowerAscii(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return text;
}

inline std::string UpperAscii(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return text;
}

// A whole text as a decimal integer (an optional leading "+" allowed); false when it is not one or does
// not fit the type, so that huge numbers never wrap.
template <typename T>
bool ParseInteger(const std::string& text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last || (first != text.data() && *first == '-')) return false;  // "+-5" is no number
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// A whole text as a decimal integer of type T, with numbers beyond T's range held at its nearest end
// (a clock of 10^12 ms is a long time, not no time); false when the text is no number at all.
template <typename T>
bool ParseSaturated(const std::string& text, T& value) {
    if (ParseInteger(text, value)) return true;
    size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (at == text.size()) return false;
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    value = text[0] == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    return true;
}
