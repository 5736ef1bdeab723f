#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace DevTools {

// The output every self-test writes: one line per check, "PASS" or "FAIL",
// two blanks and the check's sentence; failed steps as "FAIL  " with their
// area and error; information lines indented by six blanks. The result is 0
// only when nothing failed. One report belongs to one running test.
class Report {
public:
    explicit Report(std::ostream& out);

    // Writes the check's line and counts it when it failed; returns ok.
    bool check(bool ok, std::string_view what);
    // A step the checks depend on threw: "FAIL  " + area + ": " + error.
    void stepFailed(std::string_view area, std::string_view error);
    // A measurement: six blanks and the line.
    void info(std::string_view line);
    // A plain notice line.
    void note(std::string_view line);

    int failures() const { return failures_; }
    // The process exit status: 0 when nothing failed, else 1.
    int result() const { return failures_ == 0 ? 0 : 1; }

private:
    void write(std::string_view line);

    std::ostream& out_;
    int failures_ = 0;
};

// printf-style formatting for check sentences that carry measured values.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace DevTools
