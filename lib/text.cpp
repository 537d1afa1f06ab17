// text.cpp - text rules that the header, the epoch line, the flags and the
// messages share: integers at the start of a field, record labels, trailing
// blanks, character-wise text differences and decimal digits.
//
// Nothing here reads or writes the decoder; every function works on the
// text it is given.
#include "decoder.h"

#include <cstring>

int32_t read_leading_int(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= INT32_MAX) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool has_label(const char* line, size_t length, const char* label, size_t label_length) {
    return length >= 60 + label_length && std::memcmp(line + 60, label, label_length) == 0;
}

int16_t saturate16(int32_t value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

size_t trim_trailing_blanks(char* text, size_t length) {
    // The first character is never dropped: a line of blanks keeps one.
    while (length > 1 && text[length - 1] == ' ') --length;
    text[length] = '\0';
    return length;
}

void apply_text_diff(char* stored, const char* received) {
    char* s = stored;
    const char* r = received;
    for (; *s != '\0' && *r != '\0'; ++s, ++r) {
        if (*r == ' ') continue;  // a blank keeps the stored character
        *s = *r == '&' ? ' ' : *r;
    }
    if (*r == '\0') return;  // the stored tail stays as it is
    for (; *r != '\0'; ++s, ++r) *s = *r == '&' ? ' ' : *r;
    *s = '\0';
}

char* put_decimal(char* end, uint64_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

void put_zero_padded(char* end, uint32_t value, int digits) {
    for (int i = 0; i < digits; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}
