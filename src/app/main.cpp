#include <cstdio>

namespace {

constexpr const char* usage =
    "Brenvik Vell: match video with freezes and drawings on the pitch.\n"
    "\n"
    "usage: brenvik-vell [--open <clip or project>]\n";

} // namespace

int main(int, char**)
{
    std::fputs(usage, stdout);
    return 0;
}
