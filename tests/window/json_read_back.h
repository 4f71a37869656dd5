#pragma once
// The program's web server in front of a model of the test's, on a loopback port, for reading
// values back as the web interface's JSON requests read them (kept apart from the test files,
// whose batches see the X headers' macros, which the web test host's declaration rows meet).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Model;

namespace wintest {

class JsonReadBack {
public:
    explicit JsonReadBack(Model& model);
    ~JsonReadBack();
    bool Listening() const;
    // The "value" texts of the items in a new session's JSON request, in the order given ("" for
    // one the answer lacks).
    std::vector<std::string> Values(const std::vector<int32_t>& ids);

private:
    struct Host;
    std::unique_ptr<Host> host;
};

}  // namespace wintest
