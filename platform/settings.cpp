#include "platform/settings.h"

#include <QFile>
#include <QSettings>
#include <memory>

namespace {

// Made on first use: a test program may set it while its own statics are
// made, before or after this file's.
std::string& TestFile() {
    static std::string file;
    return file;
}

std::unique_ptr<QSettings> Profile() {
    if (!TestFile().empty())
        return std::make_unique<QSettings>(QFile::decodeName(TestFile().c_str()), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Kavrin", "Kavrin");
}

}  // namespace

std::string GetProfileText(const char* key, const char* fallback) {
    const auto profile = Profile();
    const QVariant value = profile->value(QString::fromUtf8(key));
    if (profile->status() != QSettings::NoError || !value.isValid()) return fallback;
    return value.toString().toStdString();
}

bool WriteProfileText(const char* key, const char* value) {
    const auto profile = Profile();
    profile->setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    profile->sync();
    return profile->status() == QSettings::NoError;
}

void SetProfileFileForTesting(const std::string& path) { TestFile() = path; }
