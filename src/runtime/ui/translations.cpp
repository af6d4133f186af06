/*
 * Loads Qt's Traditional Chinese translation and installs it into the application. It tries the
 * qt_zh_TW catalogue first and then qtbase_zh_TW.
 */
#include "runtime/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace rt {

bool installQtTranslations() {
    // Set only after a successful install, so a failed load is tried again on the next call.
    static QTranslator* qt = nullptr;
    if (qt)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qt_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !t->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt = t;
    return true;
}

} // namespace rt
