#include "base/BundledFonts.h"

#include <QFontDatabase>
#include <QString>

void loadBundledFonts() {
#ifdef TALDRIN_BUNDLED_FONTS
    static const bool loaded = [] {
        for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                 "LiberationSerif-Regular.ttf"}) {
            // A font that fails to load leaves the system's fallbacks in charge.
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
        }
        return true;
    }();
    (void)loaded;
#endif
}
