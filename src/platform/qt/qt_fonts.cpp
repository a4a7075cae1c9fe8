/*
 * Starts from the application's font and overrides only family, size and weight; QtLabel then
 * scales the resulting size.
 */
#include "platform/qt/qt_fonts.h"

#include <QApplication>
#include <QStringList>

#include "platform/stage_text.h"

namespace tarvo::qt {
QFont desktopFont(const platform::Font& font) {
    QFont qfont = QApplication::font();
    if (!font.face.empty()) {
        QStringList families;
        const std::string installed = platform::installedFamily(font.face);
        // A face that comes back unchanged is listed once, without the typewriter hint.
        if (installed != font.face) {
            families << QString::fromStdString(installed);
            qfont.setStyleHint(QFont::TypeWriter);  // the only faces mapped are typewriter faces
        }
        families << QString::fromStdString(font.face);
        qfont.setFamilies(families);
    }
    // Zero or less keeps the application's size, since Qt rejects such point sizes.
    if (font.points > 0) qfont.setPointSizeF(font.points);
    qfont.setBold(font.bold);
    return qfont;
}

}  // namespace tarvo::qt
