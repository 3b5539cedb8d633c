/*
 * Plays named alert sounds from the compiled-in resources. The constructor registers the resources
 * first. PlayWave checks that the file exists, then, with multimedia, reuses or creates one sound
 * effect per name, owned by the player.
 */
#include "app/waveplayer.h"

#include <QApplication>
#include <QFile>
#ifdef KVR_HAVE_MULTIMEDIA
#include <QSoundEffect>
#include <QUrl>
#endif

static void initSoundResources()
{
    // The resources live in a static library; make sure they are registered.
    Q_INIT_RESOURCE(sounds);
}

WavePlayer::WavePlayer(QObject* parent)
    : QObject(parent)
{
    initSoundResources();
}

WavePlayer::~WavePlayer() = default;

QString WavePlayer::resourcePath(const QString& name)
{
    // Example: "alarm" becomes ":/sounds/alarm.wav".
    return QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
}

bool WavePlayer::PlayWave(const QString& name)
{
    const QString path = resourcePath(name);
    if (!QFile::exists(path))
        return false;
#ifdef KVR_HAVE_MULTIMEDIA
    auto it = effects_.find(name);
    if (it == effects_.end()) {
        auto* effect = new QSoundEffect(this);
        // The "qrc" prefix turns ":/sounds/..." into a qrc: URL that the sound effect accepts.
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
        it = effects_.emplace(name, effect).first;
    }
    it->second->play();
#else
    // Without multimedia, every existing name gives the same beep.
    QApplication::beep();
#endif
    return true;
}
