#pragma once
// How the transport reports a failure that matters to the operator: a dated status message
// (ending with a newline) with a severity and code 0, and the same text as a log line. A
// severity below 0 logs only.
#include <fmt/core.h>

#include <cstring>
#include <string_view>

#include "codec/control/quillex_core.h"

namespace Networking {

template <class... Args>
void report(QuillexCore& core, int32_t severity, int32_t level, fmt::format_string<Args...> format,
            Args&&... args) {
    char text[StatusMessage::kTextChars];
    const auto r = fmt::format_to_n(text, sizeof text - 1, format, std::forward<Args>(args)...);
    const std::string_view message(text, r.size < sizeof text - 1 ? r.size : sizeof text - 1);
    if (severity >= 0) core.MessageRing().PostDated(severity, 0, "{}\n", message);
    core.Log().Log(level, "{}", message);
}

// The system's text of an error number.
inline const char* error_text(int error, char (&buffer)[128]) { return strerror_r(error, buffer, sizeof buffer); }

}  // namespace Networking
