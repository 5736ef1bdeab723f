/*
 * Prints a self-test's result lines and counts its failures: failed checks and steps that broke
 * off add to the count, while informational lines only print.
 */
#include "selftest/report.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace DevTools {

Report::Report(std::ostream& out) : out_(out) { }

bool Report::check(bool ok, std::string_view what)
{
    write(std::string(ok ? "PASS  " : "FAIL  ").append(what));
    if (!ok) {
        ++failures_;
    }
    return ok;
}

void Report::stepFailed(std::string_view area, std::string_view error)
{
    write(std::string("FAIL  ").append(area).append(": ").append(error));
    ++failures_;
}

void Report::info(std::string_view line) { write(std::string("      ").append(line)); }

void Report::note(std::string_view line) { write(line); }

void Report::write(std::string_view line)
{
    // Flushed line by line: a self-test that crashes half-way still shows
    // every check it got through.
    out_ << line << std::endl;
}

std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    // The measuring pass uses up `args`, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    // A formatting error gives a negative length and ends as an empty string.
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0) {
        // The extra one is for the terminating zero, which std::string already has room for.
        std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

} // namespace DevTools
