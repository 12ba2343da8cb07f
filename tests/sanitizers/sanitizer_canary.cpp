// Commits the one fault its argument names, so that a test can see how a
// sanitizer report ends a program of this build. "none" commits nothing.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Reads and writes through these happen at run time, out of the optimiser's sight.
volatile int sink;
int* volatile lost;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs(
            "usage: sanitizer_canary none|heap-overflow|use-after-free|signed-overflow|leak\n",
            stderr);
        return 2;
    }
    const std::string_view fault = argv[1];
    if (fault == "heap-overflow") {
        // A size the compiler cannot know, so the overflow is found at run time.
        const std::size_t size = fault.size();
        char* text = new char[size];
        std::memset(text, '-', size + 1);
        sink = text[0];
        delete[] text;
    } else if (fault == "use-after-free") {
        int* cell = new int(argc);
        delete cell;
        sink = *cell;
    } else if (fault == "signed-overflow") {
        volatile int largest = std::numeric_limits<int>::max();
        sink = largest + argc;
    } else if (fault == "leak") {
        lost = new int[4];
        lost = nullptr;
    } else if (fault != "none") {
        std::fprintf(stderr, "unknown fault \"%s\"\n", argv[1]);
        return 2;
    }
    return 0;
}
