#pragma once
// What the user journeys add to the wheel desktop: the program started as a user finds it
// (tray host, settings window up, the manual already read), a second run on a fresh data
// folder, the file panels answered by typing a path, and the wheel as the screen shows it.
#include "WheelDesktop.h"
#include "model/AppConfiguration.h"

#include <QImage>
#include <QPoint>
#include <QString>

// The global configuration saved in a data folder ("config.json"); empty when it cannot
// be read.
AppConfiguration savedConfiguration(const QString &dataDirectory);
// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

class JourneyDesktop : public WheelDesktop
{
protected:
    // Xvfb, openbox, the tray host and the program on the data folder prepare fills (may
    // be empty); true once the settings window is up and its controls can be read.
    bool startJourney(const std::function<void(const QString &dataDirectory)> &prepare = {});
    // Quits the program and starts it again on an empty data and config folder, as on a
    // second computer; the first folders stay beside them ("data-<tag>", "config-<tag>").
    bool restartOnFreshFolders(const QString &tag);
    // The settings window shows and its wheel editor can be read (waits for both).
    bool settingsWindowIsUp();

    // Answers the open or save panel titled title: types path into its file name field
    // and accepts it; true once the panel has gone.
    bool answerFilePanel(const QString &title, const QString &path);
    // Opens the menu of the button named button and chooses its entry at position (1 =
    // first; separators do not count) with the keyboard, as a user's keys do.
    bool chooseMenuEntry(const QString &button, int position);
    // A shown control whose accessible name contains text as it reads, line breaks, word
    // joiners and no-break spaces left out on both sides (waits for it).
    std::optional<AccessibleControl> waitForText(const QString &text, int timeoutMs = 30000);
    // The alert that reports a command: waits for a text of its message, confirms it with
    // its button; true when both were there.
    bool confirmAlert(const QString &message, const QString &button = QStringLiteral("好"));

    // Presses the wake button at from and drags out at clockDegrees to radius, holding it.
    void openWheel(QPoint from, double clockDegrees = 180, int radius = 60);
    // The overlay as the screen shows it once it has settled (two equal pictures in a
    // row); null when no overlay shows.
    QImage overlayPicture();
    // What the user sees of the wheel opened over a plain window of another application
    // (the same behind the glass in every run) with the pointer resting at clockDegrees
    // and radius from where it was pressed, released in the dead zone so that nothing
    // runs; null when it did not open.
    QImage wheelPicture(double clockDegrees = 22.5, int radius = 60);
    // The centre of that plain window, brought to the front (started the first time).
    QPoint wheelSpot();

private:
    QString m_backdrop;
};

// The share of pixels (0..1) that differ visibly between two pictures, leaving out the disc
// of radius ignoredCentre in their middle; 1 when their sizes differ.
double pictureDifference(const QImage &a, const QImage &b, int ignoredCentre = 0);
// The wheel's centre, where it names its preset: radius in the overlay's pictures.
constexpr int centreLabelRadius = 50;
