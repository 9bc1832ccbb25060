// Times what a wake gesture costs the configuration store: resolving the profile of
// the front application and loading its configuration from disk (no cache, on purpose),
// with a large configuration, and saving that configuration. Prints median and worst.
// Everything lives in a temporary folder; the user's files are never touched.
#include "model/ConfigStore.h"
#include "model/JsonTree.h"
#include "model/MonitorMetric.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds the same shape of data on each call but with fresh ids: 990 actions in equal shares of
// five kinds (198 each), one built-in action per monitor metric, and 20 presets whose slots point
// back into that action list by id. The result is normalised before it is returned.
AppConfiguration largeConfiguration()
{
    AppConfiguration c;
    const ActionType kinds[] = {ActionType::shortcut, ActionType::text, ActionType::openApp,
                                ActionType::shellScript, ActionType::macShortcut};
    for (int i = 0; i < 990; ++i) {
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = kinds[i % 5];
        a.label = QStringLiteral("动作 %1").arg(i);
        // Each kind fills in only its own fields. Shortcut actions fall on multiples of 5, so i %
        // 10 gives just 0 or 5 there: i = 15 becomes cmd+shift+5. Texts carry the full number and
        // so all differ.
        switch (a.type) {
        case ActionType::shortcut: a.shortcut = QStringLiteral("cmd+shift+%1").arg(i % 10); break;
        case ActionType::text: a.content = QStringLiteral("一段较长的待粘贴文字，编号 %1，用于测量解码的开销。").arg(i); break;
        case ActionType::openApp:
            a.bundleIdentifier = QStringLiteral("org.example.app%1").arg(i);
            a.openTarget = QuickOpenTarget::app;
            break;
        case ActionType::shellScript:
            a.content = QStringLiteral("#!/bin/sh\necho \"$KV_SELECTED\" | wc -c\n");
            a.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::none;
            a.shellShowsResultAlert = true;
            break;
        // Of the five kinds listed above, only macShortcut is left to reach this branch.
        default: a.workflowName = QStringLiteral("flow %1").arg(i); break;
        }
        // Asked for last, when the type and the fields of its kind are already set.
        a.icon = a.defaultIcon();
        c.actions.append(a);
    }
    // Appended before any slot is filled, so that the cycle below counts these actions too.
    for (MonitorMetric m : MonitorMetric::allCases())
        c.actions.append(m.builtInAction());
    int next = 0;
    // Hands out action ids in list order and starts again at the first after the last. The counter
    // is captured by reference, so folders and presets continue one sequence instead of each
    // starting at action 0. The list must not be empty, because its size is the divisor.
    auto nextAction = [&]() { return std::optional<QUuid>(c.actions.at(next++ % c.actions.size()).id); };
    for (int p = 0; p < 20; ++p) {
        WheelPreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("预设 %1").arg(p + 1);
        preset.layout = WheelLayout::empty();
        for (int f = 0; f < 3; ++f) {
            WheelFolder folder{QUuid::createUuid(), QStringLiteral("文件夹 %1").arg(f), QStringLiteral("folder.fill"),
                               WheelLayout::normalizedSlots({})};
            // Taken by reference, so the slots normalizedSlots made are overwritten in place and
            // their number stays as it was.
            for (auto &slot : folder.slotIDs)
                slot = nextAction();
            // A preset's slot can hold a folder's id as well as an action's. The folder itself
            // goes into preset.folders under the same id, so the two must stay in step.
            preset.layout.slotIDs[f] = folder.id;
            preset.folders.append(folder);
        }
        // Slots 0 to 2 hold the folders, so the actions start at 3.
        for (int s = 3; s < 8; ++s)
            preset.layout.slotIDs[s] = nextAction();
        c.wheelPresets.append(preset);
    }
    c.activeWheelPresetID = c.wheelPresets.at(7).id;
    return ConfigStore::normalizedConfiguration(c);
}

// A save that failed makes its figure meaningless: say so.
void reportFailure(const QString &failure)
{
    // A null string means the save succeeded. The benchmark carries on after a failure, with the
    // message on stderr next to the figures.
    if (!failure.isNull())
        std::fprintf(stderr, "save failed: %s\n", qPrintable(failure));
}

// All three are in microseconds.
struct Figures
{
    double median;
    double worst;
    double mean;
};

// Times each run separately and keeps every sample, since the median and the worst need them all.
// runs must be at least 1: the figures index into the samples and divide by their count.
Figures measure(int runs, const std::function<void()> &work)
{
    std::vector<double> us;
    us.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        // Stored after the end time is taken, so the bookkeeping is not part of the sample.
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    // With an even count this is the upper of the two middle samples: 300 runs give index 150, the
    // 151st smallest.
    return {us[us.size() / 2], us.back(), sum / us.size()};
}

void print(const char *what, int runs, const Figures &f)
{
    std::printf("%-46s runs %4d  median %8.1f us  worst %8.1f us  mean %8.1f us\n", what, runs,
                f.median, f.worst, f.mean);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the store, so it is destroyed after it and the folder outlives its user.
    QTemporaryDir tmp;
    const KestavonPaths paths(tmp.path());
    ConfigStore store(paths);

    const AppConfiguration big = largeConfiguration();
    QList<QUuid> profiles;
    // Every profile gets its own configuration switched on and the whole large configuration saved
    // under it.
    for (int i = 0; i < 50; ++i) {
        const auto id = store.addAppProfile(QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i));
        store.setProfileConfigEnabled(ProfileSelection::app(*id), true);
        reportFailure(store.saveConfiguration(AppConfiguration::withGlobalStickyNotes(store.globalStickyNotes(), big),
                                              ProfileSelection::app(*id)));
        profiles.append(*id);
    }
    reportFailure(store.saveConfiguration(AppConfiguration::withGlobalStickyNotes(store.globalStickyNotes(), big),
                                          ProfileSelection::defaultProfile()));
    // Encoded once in memory, so the parsing and decoding figures below contain no disk reading.
    const QByteArray file = big.encoded();
    std::printf("configuration: %lld actions, %lld presets with 3 folders each, %lld profiles, "
                "profile file %lld bytes\n",
                static_cast<long long>(big.actions.size()), static_cast<long long>(big.wheelPresets.size()),
                static_cast<long long>(store.appProfileBindings().size()), static_cast<long long>(file.size()));

    const QString front = QStringLiteral("org.example.app49"); // the last binding: a full scan
    // The lambda holds front by reference, so the string must stay alive for as long as this
    // provider is in use.
    store.setFrontmostApplicationProvider({[] { return false; }, [&front] { return std::optional<QString>(front); }});

    // Collects a size from each measured load, parse or merge, so that their results are used and
    // the compiler has less room to drop the work.
    qsizetype sink = 0;
    // Warm up the file cache and the code paths once.
    sink += store.configuration(store.profileSelectionForFrontmostApp()).actions.size();

    print("resolve + load (application profile)", 300, measure(300, [&] {
              sink += store.configuration(store.profileSelectionForFrontmostApp()).actions.size();
          }));
    print("  parsing the JSON text only", 300, measure(300, [&] {
              sink += JsonTree::parse(file).value()->root().size();
          }));
    print("  (QJsonDocument parsing, for comparison)", 300, measure(300, [&] {
              sink += QJsonDocument::fromJson(file).object().size();
          }));
    print("  parsing and decoding the records", 300, measure(300, [&] {
              sink += AppConfiguration::decode(file).value().actions.size();
          }));
    // The input has already been normalised, so this is the cost of a pass over data in its final
    // form.
    print("  normalising once", 300, measure(300, [&] {
              sink += ConfigStore::normalizedConfiguration(big).actions.size();
          }));
    print("  merging the sticky notes", 300, measure(300, [&] {
              sink += AppConfiguration::withGlobalStickyNotes(store.globalStickyNotes(), big).actions.size();
          }));
    // Replaces the provider with one that reports no front application, so the application profile
    // must be measured before this. Setting the provider is inside the timed work.
    print("resolve + load (global profile, in memory)", 300, measure(300, [&] {
              store.setFrontmostApplicationProvider({[] { return false; }, [] { return std::optional<QString>(); }});
              sink += store.configuration(store.profileSelectionForFrontmostApp()).actions.size();
          }));
    // Loaded outside the timing and by explicit profile, so the provider set above has no
    // influence and the next figures cover saving alone.
    const AppConfiguration edited = store.configuration(ProfileSelection::app(profiles.last()));
    print("save (application profile, fsync)", 50, measure(50, [&] {
              reportFailure(store.saveConfiguration(edited, ProfileSelection::app(profiles.last())));
          }));
    print("save (global profile, fsync)", 50, measure(50, [&] {
              reportFailure(store.saveConfiguration(edited, ProfileSelection::defaultProfile()));
          }));
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
