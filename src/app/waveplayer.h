#pragma once
// PlayWave: starts one of the compiled-in alert sounds without waiting.
// Without Qt Multimedia the system beep stands in for the clip.
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class QSoundEffect;

class WavePlayer : public QObject
{
    Q_OBJECT
public:
    explicit WavePlayer(QObject* parent = nullptr);
    ~WavePlayer() override;

    // False when no sound of that name is compiled in.
    bool PlayWave(const QString& name);
    static QString resourcePath(const QString& name);

private:
#ifdef KVR_HAVE_MULTIMEDIA
    // Kept alive while they play; created on first use so that a program that
    // never sounds an alert never opens the audio device.
    std::map<QString, QSoundEffect*> effects_;
#endif
};
