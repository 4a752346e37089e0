// SPDX-License-Identifier: GPL-3.0-or-later
// Names travel as printable ASCII and are drawn from a sheet of its 95
// letters: before a name leaves its machine, letters with marks lose them
// (ë -> e, Å -> A, ø -> o), ligatures and sharp s are spelt out (æ -> ae,
// ß -> ss), and anything else that is not ASCII becomes one '?'.
#include "net/name_folding.h"
#include <cstdint>

// U+00C0 to U+017F, one entry a code point.
constexpr const char* LATIN_FOLDS[] = {
    // U+00C0: À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0: Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "Th", "ss",
    // U+00E0: à á â ã ä å æ ç è é ê ë ì í î ï
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0: ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    "d", "n", "o", "o", "o", "o", "o", "?", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100: Ā ā Ă ă Ą ą Ć ć Ĉ ĉ Ċ ċ Č č Ď ď
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    // U+0110: Đ đ Ē ē Ĕ ĕ Ė ė Ę ę Ě ě Ĝ ĝ Ğ ğ
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    // U+0120: Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ Ĩ ĩ Ī ī Ĭ ĭ Į į
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    // U+0130: İ ı Ĳ ĳ Ĵ ĵ Ķ ķ ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    // U+0140: ŀ Ł ł Ń ń Ņ ņ Ň ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    // U+0150: Ő ő Œ œ Ŕ ŕ Ŗ ŗ Ř ř Ś ś Ŝ ŝ Ş ş
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    // U+0160: Š š Ţ ţ Ť ť Ŧ ŧ Ũ ũ Ū ū Ŭ ŭ Ů ů
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    // U+0170: Ű ű Ų ų Ŵ ŵ Ŷ ŷ Ÿ Ź ź Ż ż Ž ž ſ
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
static_assert(sizeof LATIN_FOLDS / sizeof LATIN_FOLDS[0] == 0x180 - 0xC0);

// A few more a name or a login may hold.
struct Fold {
    uint32_t code;
    const char* ascii;
};
constexpr Fold OTHER_FOLDS[] = {
    {0x00A0, " "},  {0x1E9E, "SS"}, {0x2010, "-"},  {0x2011, "-"},  {0x2013, "-"}, {0x2014, "-"},
    {0x2018, "'"},  {0x2019, "'"},  {0x201C, "\""}, {0x201D, "\""}, {0x2026, "..."},
};

// The next code point of `text` from `at`, moving `at` past it; 0xFFFD for
// a byte that does not begin a well-formed sequence (which moves one byte on).
static uint32_t next_code_point(const std::string& text, size_t& at) {
    unsigned char first = (unsigned char)text[at];
    int more = first < 0x80 ? 0 : (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : (first & 0xF8) == 0xF0 ? 3 : -1;
    at++;
    if (more == 0) return first;
    if (more < 0 || at + (size_t)more > text.size()) return 0xFFFD;
    uint32_t code = more == 1 ? first & 0x1F : more == 2 ? first & 0x0F : first & 0x07;
    for (int i = 0; i < more; i++) {
        unsigned char next = (unsigned char)text[at + (size_t)i];
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (next & 0x3F);
    }
    // overlong forms and surrogates are not letters of any name
    constexpr uint32_t LEAST[4] = {0, 0x80, 0x800, 0x10000};
    if (code < LEAST[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0xFFFD;
    at += (size_t)more;
    return code;
}

std::string fold_to_ascii(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = next_code_point(text, at);
        if (code >= 0x20 && code <= 0x7E) {
            out += (char)code;
            continue;
        }
        const char* fold = "?";
        if (code >= 0xC0 && code < 0x180) fold = LATIN_FOLDS[code - 0xC0];
        for (const Fold& f : OTHER_FOLDS)
            if (f.code == code) fold = f.ascii;
        out += fold;
    }
    return out;
}
