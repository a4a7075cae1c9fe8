// Feeds arbitrary lines to the field splitter and the number conversion and checks what must
// hold for any input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/fields.h"
#include "game/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tarvo::Fields fields;
    fields.fill("stale");
    tarvo::splitFields(text, fields);

    if (!fields[0].empty()) std::abort();
    std::string joined;
    bool ended = false;  // an empty slot is followed by empty slots only
    for (int slot = 1; slot <= tarvo::kFieldSlots; ++slot) {
        if (fields[slot].find(' ') != std::string::npos) std::abort();
        if (ended && !fields[slot].empty()) std::abort();
        ended = fields[slot].empty();
        joined += fields[slot];
    }
    // With fewer than ten fields nothing is dropped: the fields are the text without blanks.
    if (fields[tarvo::kFieldSlots].empty()) {
        std::string withoutBlanks;
        for (char c : text)
            if (c != ' ') withoutBlanks += c;
        if (joined != withoutBlanks) std::abort();
    } else if (joined.size() > text.size()) {
        std::abort();
    }

    const auto number = tarvo::toNumber(text);
    if (number && !std::isfinite(*number)) std::abort();
    const auto whole = tarvo::toWhole16(text);
    if (whole && (!number || std::fabs(*number - *whole) > 0.5)) std::abort();
    const auto whole32 = tarvo::toWhole32(text);
    if (whole && whole32 != *whole) std::abort();
    return 0;
}
