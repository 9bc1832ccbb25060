/*
 * Turns the media library into a factory for looping videos. The first video asked for searches
 * the folders, checks the module's interface number and looks up its entry point; the outcome,
 * found or not, is kept and serves the later requests. Copies of a factory share that outcome.
 */
#include "app/LoopingVideoModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace {

using Entry = LoopingVideo *(*)(QWidget *, LoopingVideo::FailureHandler *);
using Interface = quint32 (*)();

// The outcome of one search: tried with a null entry means that it failed.
struct Loaded
{
    Entry entry = nullptr;
    bool tried = false;
};

Entry load(const QStringList &folders, Loaded &state)
{
    if (state.tried)
        return state.entry;
    // Set before the search, so a failure is final for this factory: later calls return null
    // without searching or logging again.
    state.tried = true;
    QStringList reasons;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(LoopingVideoModule::fileName());
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded (a module left unused as well): the codec libraries behind it are
        // not made to be unloaded.
        auto *library = new QLibrary(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        if (!library->load()) {
            reasons << library->errorString();
            // Nothing was loaded, so this object can go; the next folder is still tried.
            delete library;
            continue;
        }
        // A module built for another program (another interface, another Qt) would be
        // handed objects laid out differently: it is left unused, before any call into
        // it but this one.
        const auto interface = reinterpret_cast<Interface>(library->resolve("kestavon_media_interface"));
        if (!interface) {
            reasons << QStringLiteral("%1 does not say which interface it has").arg(path);
            continue;
        }
        // The numbers must be equal, a newer one is refused too. Both are logged in base 16: 26
        // reads as 1a.
        if (const quint32 found = interface(); found != LoopingVideoModuleInterface) {
            reasons << QStringLiteral("%1 has interface %2, this program %3")
                           .arg(path, QString::number(found, 16), QString::number(LoopingVideoModuleInterface, 16));
            continue;
        }
        state.entry = reinterpret_cast<Entry>(library->resolve("kestavon_create_looping_video"));
        if (state.entry)
            return state.entry;
        reasons << QStringLiteral("%1 has no video entry point").arg(path);
    }
    // Still empty only when no folder had the file; otherwise each rejected module has left its
    // own reason.
    if (reasons.isEmpty())
        reasons << QStringLiteral("%1 is in none of %2").arg(LoopingVideoModule::fileName(), folders.join(QStringLiteral(", ")));
    qWarning("Kestavon: videos cannot play: %s", qPrintable(reasons.join(QStringLiteral("; "))));
    return nullptr;
}

} // namespace

QString LoopingVideoModule::fileName()
{
    return QStringLiteral("libkestavon-media.so");
}

QStringList LoopingVideoModule::defaultFolders()
{
    const QString bin = QCoreApplication::applicationDirPath();
    return {bin, QDir(bin).filePath(QStringLiteral(KESTAVON_MEDIA_MODULE_FROM_BIN))};
}

LoopingVideoFactory LoopingVideoModule::factory(const QStringList &folders)
{
    // Held by shared pointer because std::function copies its captures: each copy of this factory
    // sees the same search, while another call of factory() starts its own.
    auto state = std::make_shared<Loaded>();
    return [folders, state](QWidget *parent, LoopingVideo::FailureHandler onFailure) -> LoopingVideo * {
        const Entry entry = load(folders, *state);
        // The handler is passed by the address of a local parameter, valid only during this call,
        // so the module must copy or move it to use it later.
        return entry ? entry(parent, &onFailure) : nullptr;
    };
}

const LoopingVideoFactory &LoopingVideoModule::shared()
{
    static const LoopingVideoFactory instance = factory();
    return instance;
}
