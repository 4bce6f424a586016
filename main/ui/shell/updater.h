// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// "Check for Updates…": reads the update feed the user named in the preference "updates.feedURL"
// (there is no default) and tells whether a newer version exists. It never downloads or runs
// anything. A scripted capture run (SONDRELIX_DEBUG_SHOT) does not start it, so the item stays
// disabled there.
class Updater : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kFeedKey = "updates.feedURL";
    static constexpr int kTimeoutMs = 10'000;

    enum class Result { newer, upToDate, noFeed, malformed, unreachable };
    struct Outcome {
        Result result = Result::noFeed;
        QString message;
    };

    // `feed` reads the feed address (the preference when empty); `version` is this build's.
    explicit Updater(QObject* parent = nullptr);
    Updater(std::function<QString()> feed, QString version, bool start, QObject* parent = nullptr);
    ~Updater() override;

    bool canCheck() const { return m_canCheck; }

    // Checks in the background and reports once.
    void checkNow(std::function<void(const Outcome&)> done);
    // Checks and shows the outcome in a message box over `window`.
    void check(QWidget* window);

Q_SIGNALS:
    void canCheckChanged();

private:
    void setCanCheck(bool on);
    void finish(QNetworkReply* reply);

    std::function<QString()> m_feed;
    QString m_version;
    bool m_started = false;
    bool m_canCheck = false;
    QNetworkAccessManager* m_network = nullptr;
    std::function<void(const Outcome&)> m_done;
};
