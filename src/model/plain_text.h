#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Texts from outside (file names, project files, an update feed) as they are
// put into sentences and file names: UTF-8, byte by byte, never decoded, so
// a text that is not valid UTF-8 passes through as it came.
namespace PlainText {

// `text` without the marks that turn text around or break its line without
// being seen (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069),
// with the line and paragraph separators U+2028 and U+2029 as a space: put
// in a sentence, it can't make the sentence around it read as another.
// Line breaks stay.
std::string withoutHiddenControls(std::string_view text);

// `text` on one line: every control character (U+0000 to U+001F, U+007F and
// U+0080 to U+009F), line breaks and escapes among them, becomes a space, so
// it can neither move a terminal's cursor nor start an escape sequence.
std::string oneLine(std::string_view text);

// A file's path or name as a sentence shows it: on one line and without
// hidden controls. A name from a project file or from the disk may hold any
// byte but '/' and NUL, so every sentence that names a file takes the name
// from here; pass `file.filename()` for the name alone.
std::string shownName(const std::filesystem::path& file);

// `text` cut to at most `bytes` bytes, never inside a character.
std::string cut(std::string_view text, std::size_t bytes);

// The length in bytes of the UTF-8 character `text` starts with, or 0 when
// it starts with none: a stray byte, a form cut short or too long, a
// surrogate or a value past U+10FFFF, all of which a JSON reader refuses.
std::size_t characterLength(std::string_view text);

// True when every byte of `text` belongs to a UTF-8 character.
bool isUtf8(std::string_view text);

// `text` as valid UTF-8: every byte that belongs to no character becomes
// U+FFFD. Valid text comes back as it was.
std::string validUtf8(std::string_view text);

} // namespace PlainText
