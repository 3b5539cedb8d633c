#pragma once
// The per-user settings (Software\Norel\KVRsoft; on Linux an INI file under
// the user's config folder) and the folders fixed at start-up.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

class Settings
{
public:
    // The one key the program keeps its values under.
    static QString Key() { return QStringLiteral("Software\\Norel\\KVRsoft"); }

    // The user's own settings.
    Settings();
    // Settings kept in the given INI file instead (tests, isolated runs).
    explicit Settings(const QString& iniFile);
    ~Settings();

    // Empty when the value is missing or the key cannot be opened.
    QString ReadSetting(const QString& key, const QString& valueName) const;
    // Skipped silently when the key cannot be opened.
    void WriteSetting(const QString& key, const QString& valueName, const QString& text);
    // Raw bytes (window placements); empty when missing. In the Windows
    // registry they are REG_BINARY values, byte for byte.
    QByteArray ReadSettingBytes(const QString& key, const QString& valueName) const;
    void WriteSettingBytes(const QString& key, const QString& valueName, const QByteArray& bytes);
    // A 32-bit integer; none when the value is missing or not a number.
    std::optional<int32_t> ReadSettingInt(const QString& key, const QString& valueName) const;
    void WriteSettingInt(const QString& key, const QString& valueName, int32_t value);

    // Fixes DataFolder and LogFilePath from the user's application-data
    // folder, the program's folder and the current time.
    void SetUpFolders();
    void SetUpFolders(const QString& appDataFolder, const QString& programFolder, const QDateTime& now);
    // With a trailing "/"; empty until SetUpFolders.
    const QString& DataFolder() const { return dataFolder_; }
    const QString& LogFilePath() const { return logFilePath_; }

private:
    std::unique_ptr<QSettings> open(const QString& key) const;
    bool usesRegistryBinary() const;

    QString iniFile_;
    QString dataFolder_;
    QString logFilePath_;
};
