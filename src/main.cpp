#include <cstdio>

#include "misc.h"
#include "platform/text_encoding.h"

int main(int argc, char** argv) {
    // Until the application frame lands there is no data to play.
    const char* text = "データがありません。";
    std::fprintf(stderr, "%s\n", platform::Cp932ToUtf8(text).c_str());
    return 1;
}
