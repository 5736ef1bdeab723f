/*
 * exportTest ignores its arguments and returns 1, the failing status.
 */
#include "selftest/workflow_tests.h"
namespace DevTools {
int exportTest(const std::filesystem::path&, std::ostream&) { return 1; }
}
