#pragma once
// One headless Chromium shared by the tests of a suite, driven through its DevTools socket (by
// tests/support/browser_page.py): each run opens a fresh page, loads scripts into it, reads back
// one expression and closes the page. Browser tests run in the plain build only.
#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Whether this build runs browser tests (not under the address or thread checker).
constexpr bool kBrowserTestsRun =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif

struct PageRun {
    bool ran = false;                 // the page was driven to the end
    std::vector<std::string> errors;  // exceptions and console errors of the page
    std::string value;                // the expression's value as JSON text
    std::string report;               // what the driver printed
};

class BrowserSession {
public:
    BrowserSession();  // starts the browser with an empty profile of its own
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    bool Running() const { return !devtools_.empty(); }
    const std::string& StartReport() const { return startReport_; }
    // Opens page, loads the scripts (URLs, in order), evaluates expression in the page.
    // With a screenshot path, a PNG of the page at the end is written there.
    PageRun Run(const std::string& page, const std::vector<std::string>& scripts, const std::string& expression,
                const std::string& screenshot = "");
    // The size the pages of later runs are laid out at (0 x 0: the browser's own, 800 x 600).
    void SetViewport(int width, int height) { viewport_ = width > 0 ? std::to_string(width) + "x" + std::to_string(height) : ""; }

private:
    pid_t pid_ = -1;
    int errFd_ = -1;
    std::string profile_;
    std::string devtools_;
    std::string startReport_;
    std::string viewport_;
    std::thread drain_;
};

}  // namespace testsupport
