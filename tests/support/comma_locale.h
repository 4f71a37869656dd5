#pragma once
// A numeric locale with a decimal comma, compiled into a temporary folder and made the
// global LC_NUMERIC while the object lives; active is false when the locale tools are missing.
#include <clocale>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace testsupport {

class CommaLocale {
public:
    CommaLocale() {
        write_file(dir.path() + "/comma.src",
                   "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
                   "END LC_NUMERIC\n");
        const std::string cmd = "localedef -c -i " + dir.path() + "/comma.src -f UTF-8 " + dir.path() +
                                "/comma >/dev/null 2>&1";
        (void)std::system(cmd.c_str());
        setenv("LOCPATH", dir.path().c_str(), 1);
        active = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active = false;

private:
    TempDir dir;
};

}  // namespace testsupport
