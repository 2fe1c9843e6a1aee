#include "platform/settings.h"

#include <QSettings>

std::string GetProfileText(const char* key, const char* fallback) {
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, "Kavrin", "Kavrin");
    const QVariant value = profile.value(QString::fromUtf8(key));
    if (profile.status() != QSettings::NoError || !value.isValid()) return fallback;
    return value.toString().toStdString();
}

bool WriteProfileText(const char* key, const char* value) {
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, "Kavrin", "Kavrin");
    profile.setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    profile.sync();
    return profile.status() == QSettings::NoError;
}
