// The fonts of the labels on this desktop.
#pragma once

#include <QFont>

#include "platform/window.h"

namespace tarvo::qt {

// The Qt font for a label's font. The screens name Windows faces ("Courier"); each is shown in
// the metric-compatible family that scripts/setup.sh installs, asked for by name first, so that
// the look does not depend on which other fonts (and which aliases for the Windows names) the
// desktop has. The face as named comes next, for a desktop without that family.
QFont desktopFont(const platform::Font& font);

}  // namespace tarvo::qt
