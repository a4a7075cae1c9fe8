#include "game/fields.h"

namespace tarvo {

void splitFields(std::string_view text, Fields& fields) {
    for (auto& slot : fields) slot.clear();
    int k = 1;
    for (std::size_t p = 0; p < text.size() && k <= kFieldSlots; ++p) {
        const char c = text[p];
        if (c != ' ') {
            fields[k] += c;
            continue;
        }
        // A blank ends a field only when it follows a character that is neither a blank nor
        // "=": leading blanks and runs of blanks end nothing, and "a= b" stays one field.
        if (p == 0) continue;
        const char before = text[p - 1];
        if (before == ' ' || before == '=') continue;
        ++k;
    }
}

}  // namespace tarvo
