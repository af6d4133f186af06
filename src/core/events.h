#pragma once
// The program's one channel of change notices. Code that changes shared data
// (the stock list, the bar files, the settings, the user's lists) emits here;
// windows and services above connect when they are created. Lower layers
// never call a window directly.
#include <QObject>
#include <QString>

class AppEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // "info.orv" was rewritten (new listings, code maintenance, capital).
    void stockListChanged();
    // One day's quote file was converted into the daily bars (ROC yyyMMdd).
    void dayConverted(int rocDate);
    // A whole daily update ended (download and conversion, or conversion alone).
    void dailyUpdateFinished();
    // Chip data (margin, foreign holdings, institutional trading) of one
    // date were written into the daily bars (ROC yyyMMdd).
    void chipDataMerged(int rocDate);
    // The bar files of one stock changed (any period).
    void barsChanged(const QString& code);
    // "Orvw.ini" was saved: charts and screening read their settings again.
    void settingsChanged();
    // A stock list file of the Me or find folder changed (watch groups, logs).
    void stockListFilesChanged();
    // The chart window's "加入警示股": enter this stock (its stock box text)
    // into the alert list and show the list.
    void alertEntryWanted(const QString& stockText);
};

// The program's one instance, created on first use.
AppEvents& appEvents();
