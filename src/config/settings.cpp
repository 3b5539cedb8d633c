/*
 * Settings keeps the program's values under a single key through QSettings, either in a given INI
 * file or in the platform's native per-user store. Every call opens a fresh QSettings through
 * open(), which refuses any key but Key(). Byte values bypass QSettings and go straight to the
 * registry when no INI file is set and the platform has one. SetUpFolders fixes the data folder
 * first and then derives the log path from it.
 */
#include "config/settings.h"

#include "config/folders.h"
#include "config/registrybinary.h"

#include <QSettings>

Settings::Settings() = default;

Settings::Settings(const QString& iniFile)
    : iniFile_(iniFile)
{
}

Settings::~Settings() = default;

std::unique_ptr<QSettings> Settings::open(const QString& key) const
{
    // Only the program's own key exists; any other cannot be opened.
    QString normalized = key;
    // Forward slashes count as backslashes and case is ignored, so "software/norel/kvrsoft" opens
    // the same key as Key().
    normalized.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (normalized.compare(Key(), Qt::CaseInsensitive) != 0)
        return nullptr;
    // A non-empty INI path wins over the native store on every platform.
    if (!iniFile_.isEmpty())
        return std::make_unique<QSettings>(iniFile_, QSettings::IniFormat);
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Norel"), QStringLiteral("KVRsoft"));
}

QString Settings::ReadSetting(const QString& key, const QString& valueName) const
{
    const auto settings = open(key);
    if (!settings)
        return {};
    return settings->value(valueName).toString();
}

void Settings::WriteSetting(const QString& key, const QString& valueName, const QString& text)
{
    if (const auto settings = open(key))
        settings->setValue(valueName, text);
}

bool Settings::usesRegistryBinary() const
{
    // True only for the native store on a registry platform; an INI file keeps bytes through
    // QSettings even on Windows.
    return iniFile_.isEmpty() && RegistryBinaryAvailable();
}

QByteArray Settings::ReadSettingBytes(const QString& key, const QString& valueName) const
{
    const auto settings = open(key);
    if (!settings)
        return {};
    // The registry keeps raw bytes; QSettings would read back only what it
    // wrote itself as text.
    if (usesRegistryBinary()) {
        // The key argument only gates access through open(); the registry call always uses Key()
        // itself.
        const auto bytes = ReadRegistryBinary(Key().toStdWString(), valueName.toStdWString());
        return bytes ? QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()))
                     : QByteArray();
    }
    // Without the registry the bytes go through QSettings, which reads back what setValue wrote in
    // WriteSettingBytes.
    return settings->value(valueName).toByteArray();
}

void Settings::WriteSettingBytes(const QString& key, const QString& valueName, const QByteArray& bytes)
{
    const auto settings = open(key);
    if (!settings)
        return;
    if (usesRegistryBinary()) {
        WriteRegistryBinary(
            Key().toStdWString(), valueName.toStdWString(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return;
    }
    settings->setValue(valueName, bytes);
}

std::optional<int32_t> Settings::ReadSettingInt(const QString& key, const QString& valueName) const
{
    const auto settings = open(key);
    if (!settings)
        return std::nullopt;
    const QVariant value = settings->value(valueName);
    bool ok = false;
    const int number = value.toInt(&ok);
    // A missing value gives an invalid variant, and text that is not an integer fails toInt: "12"
    // gives 12, while "abc" or a missing value gives none.
    if (!value.isValid() || !ok)
        return std::nullopt;
    return int32_t(number);
}

void Settings::WriteSettingInt(const QString& key, const QString& valueName, int32_t value)
{
    if (const auto settings = open(key))
        settings->setValue(valueName, int(value));
}

void Settings::SetUpFolders()
{
    SetUpFolders(UserAppDataFolder(), ProgramFolder(), QDateTime::currentDateTime());
}

void Settings::SetUpFolders(const QString& appDataFolder, const QString& programFolder, const QDateTime& now)
{
    dataFolder_ = DataFolderFor(appDataFolder, programFolder);
    // The log path is built from the data folder just set, so these two steps must keep this
    // order.
    logFilePath_ = LogFilePathFor(dataFolder_, now);
}
