// Feeds arbitrary text to the parser of tarvo-sim's input language and checks what must hold for
// any input: errors name lines of the text, and every rule of a script without errors reads
// back as the same rule from what formatRule writes for it (so that --solve's output replays).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sim/input_script.h"

namespace {

bool sameInputs(const std::vector<tarvo::tools::InputName>& a, const std::vector<tarvo::tools::InputName>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].code != b[i].code) return false;
    return true;
}

bool sameRule(const tarvo::tools::InputRule& a, const tarvo::tools::InputRule& b) {
    const auto& x = a.action;
    const auto& y = b.action;
    return a.trigger == b.trigger && a.atMs == b.atMs && a.name == b.name && a.seconds == b.seconds &&
           a.occurrence == b.occurrence && x.verb == y.verb && sameInputs(x.inputs, y.inputs) &&
           x.holdMs == y.holdMs && x.axis == y.axis && x.value == y.value && x.joystickResult == y.joystickResult;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tarvo::tools::InputError> errors;
    const tarvo::tools::InputScript script = tarvo::tools::parseInputScript(text, errors);

    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    for (const auto& error : errors)
        if (error.line < 1 || static_cast<std::size_t>(error.line) > lines || error.message.empty()) std::abort();
    if (!errors.empty()) return 0;

    for (const auto& rule : script.rules) {
        if (rule.trigger == tarvo::tools::InputRule::Trigger::At && rule.atMs < 0) std::abort();
        std::vector<tarvo::tools::InputError> again;
        const std::string written = tarvo::tools::formatRule(rule);
        const tarvo::tools::InputScript back = tarvo::tools::parseInputScript(written + "\n", again);
        if (!again.empty() || back.rules.size() != 1 || !sameRule(back.rules[0], rule)) std::abort();
    }
    return 0;
}
