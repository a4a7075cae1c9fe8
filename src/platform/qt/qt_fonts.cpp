/*
 * Starts from the application's default font and overrides the family, size and weight for a
 * label; faces listed in a small table get a substitute family ahead of their own name.
 */
#include "platform/qt/qt_fonts.h"

#include <QApplication>
#include <QStringList>

#include "game/ascii.h"

namespace tarvo::qt {
namespace {

struct Face {
    const char* named;      // as a screen names it
    const char* installed;  // the family that shows it here
    QFont::StyleHint hint;
};

constexpr Face kFaces[] = {
    {"Courier", "Liberation Mono", QFont::TypeWriter},
    {"Courier New", "Liberation Mono", QFont::TypeWriter},
};

}  // namespace

QFont desktopFont(const platform::Font& font) {
    QFont qfont = QApplication::font();
    if (!font.face.empty()) {
        QStringList families;
        for (const Face& face : kFaces) {
            // The whole name must match, so "courier new" takes only the second row; a face in no
            // row asks just for itself.
            if (!equalsIgnoringAsciiCase(face.named, font.face)) continue;
            families << QString::fromLatin1(face.installed);
            qfont.setStyleHint(face.hint);
        }
        families << QString::fromStdString(font.face);
        qfont.setFamilies(families);
    }
    // Zero or negative points keep the application's size.
    if (font.points > 0) qfont.setPointSizeF(font.points);
    qfont.setBold(font.bold);
    return qfont;
}

}  // namespace tarvo::qt
