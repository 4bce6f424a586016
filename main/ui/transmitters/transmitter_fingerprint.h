// SPDX-License-Identifier: MIT
#pragma once

// The radios sharing a channel: each a dot placed across by its mean offset from the channel
// centre and up by its mean level, in an ellipse two standard deviations wide and high, tagged;
// one highlighted in the accent colour.

#include <vector>

#include <QUuid>
#include <QWidget>

#include "core/scanner/transmitter.h"

class ChannelFingerprint : public QWidget {
    Q_OBJECT

public:
    explicit ChannelFingerprint(QWidget* parent = nullptr);
    void setTransmitters(std::vector<Transmitter> all, const QUuid& highlight);
    QSize sizeHint() const override { return {400, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Transmitter> m_all;
    QUuid m_highlight;
};
